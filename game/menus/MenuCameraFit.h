#pragma once
// Keeps a menu's area in view at every window shape: on the camera of its object it sets the
// size so that Area (world units, centred on the camera) fits both ways, never smaller than
// MinSize. It sets it on creation and whenever the screen changes size, so a pinch zoom in
// between stays. Menus are laid out for a landscape screen; a portrait one sees the same buttons,
// smaller, with more sky above and below.

#include "platform/base/Math.h"
#include "platform/core/Component.h"

namespace game {

class MenuCameraFit : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    fb::Vec2 Area{17, 10};
    float MinSize = 5;

    // The camera size that fits Area on a screen of the given pixels.
    float SizeFor(int screenWidth, int screenHeight) const;

protected:
    void OnCreate() override { Fit(); }
    void OnUpdate() override;

private:
    void Fit();

    int _fittedWidth = 0;
    int _fittedHeight = 0;
};

}  // namespace game
