#pragma once
// A small arrow at the screen's edge that points to the level's portal while the portal is off
// screen. It stands where the line from the screen's centre to the portal leaves a frame inset
// from the edges (EdgeMargin; TopMargin under the HUD's top row), clear of the power-up menu
// while that is on screen, and keeps its size on screen at every zoom (sizes in canvas units).
// Its look is its child "Arrow", drawn pointing along +x; a scene without a portal never shows
// it. It sits on a world object (content/templates/LevelManager.json) and places itself after
// the camera has moved for the frame.

#include <string>

#include "platform/core/Component.h"

namespace fb {
class Camera;
class Canvas;
}  // namespace fb

namespace game {

class PortalArrow : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    float EdgeMargin = 56;   // canvas units from the screen's edge to the arrow's centre
    float TopMargin = 150;   // the same at the top, under the lives, the coins and the labels
    float BobDistance = 6;   // canvas units it bobs towards the portal
    float BobSeconds = 0.9f;
    std::string KeepClearOf = "SlideMenuPanel";  // a UI element the arrow never covers

    // Whether it shows this frame.
    bool Showing() const { return _showing; }

protected:
    void OnStart() override;
    void OnAfterUpdate() override;

private:
    void Show(bool visible);
    fb::Box2 PortalBounds() const;

    fb::Ref<fb::GameObject> _portal;
    fb::Ref<fb::GameObject> _look;
    fb::Ref<fb::Canvas> _canvas;         // the level's, for its scale
    fb::Ref<fb::GameObject> _keepClear;  // KeepClearOf, found at start-up
    bool _showing = false;
};

}  // namespace game
