#pragma once
// The root of a UI tree, drawn over the world and covering the whole screen.
//
// Scaling: one canvas unit is ScaleFactor() pixels, where
//   ScaleFactor = (screenW / refW)^(1 - matchHeight) * (screenH / refH)^matchHeight
// and the reference resolution comes from content/project.json ("referenceResolution").
// matchHeight 0 keeps the reference width across the screen, 1 the reference height,
// 0.5 (the default) splits the difference geometrically, so a screen twice as wide
// and the same height scales by sqrt(2) either way it is rotated.
//
// The canvas object itself is placed at the world origin with a scale of
// ScaleFactor(), so the world position of any element below it is its screen
// position in pixels. Canvases draw in ascending sortOrder (creation order among
// equals); a Canvas below another canvas counts as a plain element.

#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/UiRect.h"

namespace fb {

class Canvas : public Component {
public:
    static const TypeInfo& StaticType();
    Canvas() = default;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas() override;

    int sortOrder = 0;
    float matchHeight = 0.5f;

    // Pixels per canvas unit.
    float ScaleFactor() const;
    // The canvas's size in canvas units (the screen divided by the scale).
    Vec2 Size() const;
    // The canvas's rectangle in its own space: from (0, 0) to Size().
    UiRect Rect() const { return {{0, 0}, Size()}; }

    // True when no ancestor carries an enabled canvas: this one owns its tree.
    bool IsRoot() const;
    // Puts the canvas object at the origin with the current scale.
    void Refresh();

    // The root canvases that are active and enabled, in draw order (bottom first).
    static std::vector<Canvas*> InDrawOrder(Engine& engine);
    // The root canvas above `object` (or on it), nullptr when there is none.
    static Canvas* RootOf(const GameObject& object);

protected:
    void OnCreate() override;

private:
    // Set when the canvas joins its thread's list of canvases (its first OnCreate); the
    // draw order reads that list instead of every component of the scene each frame.
    bool listed_ = false;
    std::weak_ptr<GameObject> listedOn_;  // its object, which may go before the canvas does
};

}  // namespace fb
