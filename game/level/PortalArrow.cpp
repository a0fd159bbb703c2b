/*
 * Places an arrow at the screen's edge while the portal is out of the camera's view. Each frame it
 * tests the portal's bounds against the visible area, works out in pixels where the line from the
 * screen's centre to the portal leaves an inset frame, then turns that point back into world
 * position, rotation and scale. Only the child that draws the arrow is switched on and off, so
 * this component keeps running and can show it again.
 */
#include "game/level/PortalArrow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/objects/Portal.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace game {
namespace {

// Strict comparison: boxes that only touch do not overlap. With extents 6 and 4, centres 10 apart
// count as apart and 9.9 as overlapping.
bool Overlap(const fb::Box2& a, const fb::Box2& b) {
    return std::fabs(a.center.x - b.center.x) < a.extents.x + b.extents.x &&
           std::fabs(a.center.y - b.center.y) < a.extents.y + b.extents.y;
}

// The level's canvas: the one named so, else the first.
fb::Canvas* LevelCanvas(fb::Engine& engine) {
    const fb::GameObject* holder = engine.FindAny("MainCanvas");
    fb::Canvas* canvas = holder ? holder->GetComponent<fb::Canvas>() : nullptr;
    return canvas ? canvas : engine.FindComponent<fb::Canvas>();
}

}  // namespace

const fb::TypeInfo& PortalArrow::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<PortalArrow>("PortalArrow")
                                         .Field("EdgeMargin", &PortalArrow::EdgeMargin)
                                         .Field("TopMargin", &PortalArrow::TopMargin)
                                         .Field("BobDistance", &PortalArrow::BobDistance)
                                         .Field("BobSeconds", &PortalArrow::BobSeconds)
                                         .Field("KeepClearOf", &PortalArrow::KeepClearOf)
                                         .Private("_portal", &PortalArrow::_portal)
                                         .Private("_look", &PortalArrow::_look)
                                         .Private("_showing", &PortalArrow::_showing)
                                         .Private("_canvas", &PortalArrow::_canvas)
                                         .Private("_keepClear", &PortalArrow::_keepClear);
    return type;
}

void PortalArrow::OnStart() {
    fb::Engine& engine = GetEngine();
    // The level manager has made its canvas by now (on creation).
    if (const Portal* portal = engine.FindComponent<Portal>()) _portal = portal->Object().Self();
    if (fb::GameObject* look = Object().FindChild("Arrow")) _look = look->Self();
    if (fb::Canvas* canvas = LevelCanvas(engine)) _canvas = canvas->Self<fb::Canvas>();
    if (fb::GameObject* clear = KeepClearOf.empty() ? nullptr : engine.FindAny(KeepClearOf)) _keepClear = clear->Self();
    Show(false);
}

// Toggles the child, not this object, which has to stay active to go on checking. SetActive is
// called only on a change, though this runs every frame.
void PortalArrow::Show(bool visible) {
    _showing = visible;
    if (fb::GameObject* look = _look.get(); look && look->ActiveSelf() != visible) look->SetActive(visible);
}

// Needs a live portal; the caller checks that first. The box starts as the portal's position and
// grows over its renderers, so a portal without any gives a box of zero size at that point.
fb::Box2 PortalArrow::PortalBounds() const {
    const fb::GameObject* portal = _portal.get();
    const fb::Vec2 at = portal->Position().xy();
    fb::Vec2 low = at, high = at;
    for (const fb::Renderer* r : portal->GetComponentsInChildren<fb::Renderer>()) {
        const fb::Box2 b = r->Bounds();
        low = {std::min(low.x, b.Min().x), std::min(low.y, b.Min().y)};
        high = {std::max(high.x, b.Max().x), std::max(high.y, b.Max().y)};
    }
    return {(low + high) * 0.5f, (high - low) * 0.5f};
}

void PortalArrow::OnAfterUpdate() {
    fb::Engine& engine = GetEngine();
    const fb::GameObject* portal = _portal.get();
    const fb::Camera* camera = fb::Camera::Main(engine);
    // The order matters: PortalBounds uses the portal and VisibleArea the camera, so both null
    // checks must come first.
    if (!portal || !portal->ActiveInHierarchy() || !camera || Overlap(camera->VisibleArea(), PortalBounds())) {
        Show(false);
        return;
    }
    const float w = static_cast<float>(engine.ScreenWidth()), h = static_cast<float>(engine.ScreenHeight());
    const fb::Vec2 centre{w / 2, h / 2};
    const fb::Vec2 toPortal = camera->WorldToScreen(portal->Position()) - centre;
    const float length = toPortal.Length();
    // With the portal at the screen's centre there is no direction to point in, and the division
    // below would blow up.
    if (length < 1e-3f) {
        Show(false);
        return;
    }
    const fb::Vec2 dir = toPortal * (1 / length);

    // The frame the arrow stays in, in pixels.
    const fb::Canvas* canvas = _canvas.get();
    // Margins are in canvas units; the scale factor turns them into pixels. At a factor of 0.5, a
    // margin of 56 becomes 28 pixels.
    const float s = canvas ? canvas->ScaleFactor() : 1.0f;
    float left = EdgeMargin * s, right = w - EdgeMargin * s;
    float bottom = EdgeMargin * s, top = h - TopMargin * s;
    const fb::GameObject* clear = _keepClear.get();
    fb::RectTransform* rect = clear && clear->ActiveInHierarchy() ? clear->GetComponent<fb::RectTransform>() : nullptr;
    if (rect) {
        const fb::UiRect r = rect->LastScreenRect();
        // Only a panel that is at least partly on screen narrows the frame, and only from the
        // right. On a screen 1920 wide at scale 1, a panel starting at x 1700 moves the right
        // limit from 1864 to 1644.
        if (r.max.x > 0 && r.min.x < w && r.max.y > 0 && r.min.y < h) right = std::min(right, r.min.x - EdgeMargin * s);
    }
    // On a small screen the margins can cross. Collapsing them to the middle keeps low <= high,
    // which std::clamp below requires.
    if (left > right) left = right = w / 2;
    if (bottom > top) bottom = top = h / 2;

    // Where the line from the centre leaves the frame.
    float t = length;
    // t is the distance along dir, at first up to the portal, then cut by each frame side the line
    // heads for. On 1920 x 1080 at scale 1 with no menu, dir (0.8, 0.6) reaches the right side
    // after 1130 and the top after 650, so a portal 2000 pixels away puts the arrow at (1480,
    // 930).
    if (dir.x > 0) t = std::min(t, (right - centre.x) / dir.x);
    if (dir.x < 0) t = std::min(t, (left - centre.x) / dir.x);
    if (dir.y > 0) t = std::min(t, (top - centre.y) / dir.y);
    if (dir.y < 0) t = std::min(t, (bottom - centre.y) / dir.y);
    // t goes negative when the screen's centre itself lies outside the frame, for instance beyond
    // a wide menu's limit. The arrow then starts from the centre, and the clamp moves it to the
    // nearest point of the frame.
    fb::Vec2 at = centre + dir * std::max(t, 0.0f);
    at = {std::clamp(at.x, left, right), std::clamp(at.y, bottom, top)};
    if (BobSeconds > 0) {
        // The remainder is taken in double before narrowing to float, so the bob stays smooth
        // however long the game has run. The cosine term runs from 0 to 2 and is halved: phase 0
        // gives no offset, phase 0.5 the full BobDistance. It is added after the clamp, so the
        // arrow may pass the frame by that much.
        const double phase = std::fmod(Time().time, static_cast<double>(BobSeconds)) / BobSeconds;
        at += dir * (BobDistance * s * 0.5f * (1 - static_cast<float>(std::cos(2 * std::numbers::pi * phase))));
    }

    fb::GameObject& self = Object();
    const fb::Vec3 world = camera->ScreenToWorld(at);
    self.SetPosition({world.x, world.y, self.Position().z});
    // The look points along +x at rotation 0, so a portal straight above gives 90 degrees.
    self.SetRotation(std::atan2(dir.y, dir.x) * 180 / std::numbers::pi_v<float>);
    // Pixels per canvas unit divided by pixels per world unit. With a scale factor of 2 and 100
    // pixels per world unit the scale is 0.02, and it shrinks as the camera zooms in, which keeps
    // the size on screen constant.
    const float unitsPerCanvasUnit = s / camera->PixelsPerUnit();
    self.SetLocalScale({unitsPerCanvasUnit, unitsPerCanvasUnit, 1});
    Show(true);
}

}  // namespace game
