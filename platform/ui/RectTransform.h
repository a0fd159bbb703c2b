#pragma once
// The rectangle of a UI element, in canvas units of its parent's space (y up).
//
//   anchorMin, anchorMax  corners of the anchor box as fractions of the parent's
//                         rectangle ((0, 0) bottom-left, (1, 1) top-right)
//   pivot                 the point of this rectangle that the position refers to,
//                         as a fraction of its own size
//   anchoredPosition      the pivot's offset from the anchor box's point at `pivot`
//   size                  added to the anchor box's size: with anchorMin == anchorMax
//                         (the usual case) it is the rectangle's size; with stretched
//                         anchors, negative values inset the rectangle
//
// So an icon anchored at the top-left corner (anchors (0, 1), pivot (0, 1)) with an
// anchored position of (25, -25) sits 25 units right of and below that corner.
//
// The element's object follows its rectangle: its local position is kept at the
// pivot, so under a canvas its world position is the pivot's screen position in
// pixels. Either side may be changed: a new anchoredPosition moves the object, and
// an object moved by other code (an animation, SetPosition, SetParent keeping the
// world placement) changes anchoredPosition to match. The first placement of a new
// element comes from anchoredPosition. Rotated elements are reported by the
// axis-aligned box around them.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/UiRect.h"

namespace fb {

class Canvas;

class RectTransform : public Component {
public:
    static const TypeInfo& StaticType();

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 size{100, 100};

    // The rectangle in this object's own space (the pivot at the origin), canvas units.
    UiRect Rect();
    Vec2 RectSize() { return Rect().Size(); }
    // The rectangle on the screen in pixels.
    UiRect ScreenRect();
    // Where the pivot is on the screen, in pixels; setting it moves anchoredPosition.
    Vec2 ScreenPosition();
    void SetScreenPosition(Vec2 pixels);
    // A screen point in this object's space (canvas units, pivot at the origin).
    Vec2 ScreenToLocal(Vec2 pixels);

    // Sets anchors, pivot, anchored position and size at once.
    void Set(Vec2 newAnchorMin, Vec2 newAnchorMax, Vec2 newPivot, Vec2 newAnchoredPosition, Vec2 newSize);

    // Brings this element (and those above it) in line with anchors and positions.
    void Refresh();
    // The same, with the parent already refreshed and its rectangle known; used by
    // passes over a whole tree from the top. Returns Rect().
    UiRect RefreshBelow(const UiRect& parentRect);
    // The screen rectangle as of the last refresh.
    UiRect LastScreenRect() const { return {_screenRect.Min(), _screenRect.Max()}; }

    // The rectangle that children anchor to, for any object in a UI tree: the
    // element's rectangle, the canvas's, or an empty one at the object's origin.
    static UiRect RectOf(GameObject& object);

protected:
    void OnCreate() override { Refresh(); }
    void OnEnabled() override { Refresh(); }

private:
    // The canvas on this object, looked up again only when its components may have changed.
    Canvas* OwnCanvas();
    bool SameAsLastRefresh(const UiRect& parentRect) const;
    void NoteRefresh(const UiRect& parentRect);

    // Syncing with the object's local position.
    bool _placed = false;
    Vec2 _lastAnchored{};
    Vec2 _lastLocal{};
    UiRect _rect{};
    Box2 _screenRect{};  // for dumps: centre and half-size in pixels, as of the last refresh

    // What the last refresh was worked out from, by their bits: the parent's rectangle,
    // the fields, and the placement of this object and of each one above it. The same
    // inputs give the same rectangle and screen box, so a refresh with them is passed over.
    struct Placed {
        const GameObject* object;
        uint32_t bits[5];  // position x, y, rotation, scale x, y
    };
    uint32_t _inputBits[14] = {};
    std::vector<Placed> _placedFrom;
    bool _refreshed = false;
    Canvas* _canvas = nullptr;
    size_t _canvasCount = 0;
    std::weak_ptr<Component> _canvasLast;
    uint64_t _canvasMarks = 0;
    bool _canvasKnown = false;
};

}  // namespace fb
