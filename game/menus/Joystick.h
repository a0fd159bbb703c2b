#pragma once
// An on-screen stick on a UI knob: the knob follows the finger within RADIUS of its rest
// position and eases back when let go. DragStart, Dragging and DragEnd report the finger;
// CalculateDirection and CalculateDistance the stick. While it is held, world touches are off;
// letting go switches them back on unless a panel is open. Switching the joystick off ends a
// drag under way. It listens to a Draggable on the same object.

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/ui/UiEvents.h"

namespace fb {
class RectTransform;
}

namespace game {

class Joystick : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    static constexpr float RADIUS = 75;
    static constexpr float EASE_PER_SECOND = 6;

    fb::Event<Joystick> DragStart;
    fb::Event<Joystick> DragEnd;
    fb::Event<Joystick> Dragging;

    void OnJoystickStartDrag();
    void OnJoystickDrag(const fb::UiPointerArgs& data);
    void OnJoystickEndDrag();
    // Unit vector from the stick's pointer towards the rest position; zero when they meet.
    fb::Vec2 CalculateDirection() const;
    float CalculateDistance() const;
    bool IsDragging() const { return _isDragging; }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDisabled() override;

private:
    fb::Ref<fb::RectTransform> _rectTransform;
    fb::Vec2 _initialPosition;
    fb::Vec2 _pointerPosition;
    bool _isDragging = false;
};

}  // namespace game
