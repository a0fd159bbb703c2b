/*
 * Turns drags on a knob into a stick that other code can read. OnCreate forwards the Draggable's
 * events to handlers that set _isDragging and _pointerPosition and raise the stick's own events.
 * OnUpdate pulls the pointer back within RADIUS and eases the knob towards it, or towards rest
 * when no drag is on. Direction and distance come from _pointerPosition, not from the knob, so
 * they do not lag behind with the easing.
 */
#include "game/menus/Joystick.h"

#include <algorithm>
#include <cmath>

#include "game/globals/GameGlobals.h"
#include "game/menus/MenuObjects.h"
#include "platform/core/Engine.h"
#include "platform/ui/Draggable.h"
#include "platform/ui/RectTransform.h"

namespace game {
namespace {

// Shortens v to length and keeps its direction: {90, 120} is 150 long, so a limit of 75 gives {45,
// 60}.
fb::Vec2 ClampLength(fb::Vec2 v, float length) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y);
    if (l <= length || l == 0) return v;
    return {v.x * length / l, v.y * length / l};
}

fb::Vec2 XY(fb::Vec3 v) { return {v.x, v.y}; }

}  // namespace

const fb::TypeInfo& Joystick::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<Joystick>("Joystick")
                                         .Private("_rectTransform", &Joystick::_rectTransform)
                                         .Private("_initialPosition", &Joystick::_initialPosition)
                                         .Private("_pointerPosition", &Joystick::_pointerPosition)
                                         .Private("_isDragging", &Joystick::_isDragging)
                                         .Op("OnJoystickStartDrag", &Joystick::OnJoystickStartDrag)
                                         .Op("OnJoystickEndDrag", &Joystick::OnJoystickEndDrag);
    return type;
}

void Joystick::OnCreate() {
    _rectTransform = Object().GetRef<fb::RectTransform>();
    if (fb::Draggable* drag = GetComponent<fb::Draggable>()) {
        drag->DragBegan.Add(Lifetime(), [this](fb::Draggable&, const fb::UiPointerArgs&) { OnJoystickStartDrag(); });
        drag->Dragged.Add(Lifetime(), [this](fb::Draggable&, const fb::UiPointerArgs& a) { OnJoystickDrag(a); });
        drag->DragEnded.Add(Lifetime(), [this](fb::Draggable&, const fb::UiPointerArgs&) {
            // OnDisabled may have ended the drag already; DragEnd must not be raised twice for it.
            if (_isDragging) OnJoystickEndDrag();
        });
    }
}

void Joystick::OnStart() {
    // Rest is read once, so the knob must be in place before this runs.
    _initialPosition = XY(Object().Position());
    _pointerPosition = _initialPosition;
}

void Joystick::OnJoystickStartDrag() {
    _isDragging = true;
    // DragStart listeners therefore read a distance of 0, wherever the finger landed.
    _pointerPosition = _initialPosition;
    GameGlobals::HandleTouchLayer(SceneTouchLayer(GetEngine()), false);
    DragStart.Raise(*this, fb::EventArgs{});
}

void Joystick::OnJoystickDrag(const fb::UiPointerArgs& data) {
    if (!_isDragging) return;  // a drag that began while switched off
    _pointerPosition = data.position;
    Dragging.Raise(*this, fb::EventArgs{});
}

void Joystick::OnJoystickEndDrag() {
    // Raised before the reset, so listeners can still read the final direction and distance.
    DragEnd.Raise(*this, fb::EventArgs{});
    _isDragging = false;
    _pointerPosition = _initialPosition;
    // Under an open panel the world stays off; the panel switches it on when it closes.
    if (!GameGlobals::IsModalOpen()) GameGlobals::HandleTouchLayer(SceneTouchLayer(GetEngine()), true);
}

void Joystick::OnDisabled() {
    if (_isDragging) OnJoystickEndDrag();
}

// With rest at {100, 100} and the pointer at {130, 140}, d is {-30, -40}, its length 50 and the
// result {-0.6, -0.8}.
fb::Vec2 Joystick::CalculateDirection() const {
    const fb::Vec2 d{_initialPosition.x - _pointerPosition.x, _initialPosition.y - _pointerPosition.y};
    const float l = std::sqrt(d.x * d.x + d.y * d.y);
    if (l == 0) return {0, 0};
    return {d.x / l, d.y / l};
}

// Can exceed RADIUS inside a Dragging handler, because the pointer is clamped only at the next
// OnUpdate.
float Joystick::CalculateDistance() const {
    const fb::Vec2 d{_initialPosition.x - _pointerPosition.x, _initialPosition.y - _pointerPosition.y};
    return std::sqrt(d.x * d.x + d.y * d.y);
}

void Joystick::OnUpdate() {
    fb::Vec2 target = _initialPosition;
    if (_isDragging) {
        const fb::Vec2 off = ClampLength({_initialPosition.x - _pointerPosition.x, _initialPosition.y - _pointerPosition.y},
                                         RADIUS);
        // The offset runs from pointer to rest, so subtracting it from rest lands on the finger's
        // side.
        _pointerPosition = {_initialPosition.x - off.x, _initialPosition.y - off.y};
        target = _pointerPosition;
    }
    const fb::Vec2 current = XY(Object().Position());
    // The cap stops a long frame from overshooting: 1/60 s covers 0.1 of the gap, while 0.5 s
    // would give 3 and is held to 1.
    const float t = std::min(1.0f, Time().deltaTime * EASE_PER_SECOND);
    Object().SetPosition({current.x + (target.x - current.x) * t, current.y + (target.y - current.y) * t, 0});
}

}  // namespace game
