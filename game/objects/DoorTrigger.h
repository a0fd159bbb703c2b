#pragma once
// A button or a battery that opens a door once. A button fires at the first touch of
// the ball in any state, a battery only for an Electric ball, also one that turns
// Electric while resting on it. Firing plays the sound, marks the trigger Active for
// good and sets the door animator's "IsClosed" to false (its animation opens it).
//
// Only the object that carries the ball (its PlayerBall) counts, not a collider below
// it. Missing pieces (the door or its animator, the looks, the battery's "Charged"
// child, the effects source) are skipped. Types outside the named ones never fire.

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/physics/ContactListener.h"

namespace fb {
class Animator;
class AudioSource;
}  // namespace fb

namespace game {

class PlayerBall;

class DoorTrigger : public fb::Component, public fb::ContactListener {
public:
    static const fb::TypeInfo& StaticType();

    enum class TriggerTypes : int32_t { Button = 1, Battery = 2 };
    enum class TriggerStates : int32_t { Inactive = 0, Active = 1 };

    fb::Ref<fb::GameObject> Door;
    TriggerTypes Type = TriggerTypes::Button;
    TriggerStates State = TriggerStates::Inactive;
    fb::Ref<fb::GameObject> InactiveState;
    fb::Ref<fb::GameObject> ActiveState;
    fb::ClipRef ActivateSound;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnTriggerBegin(fb::Collider2D& other) override;
    void OnTriggerStay(fb::Collider2D& other) override;

private:
    void ActivateDoor();
    void ChargeBattery();
    bool IsElectric(const PlayerBall& ball) const;

    fb::Ref<fb::Animator> _doorAnimator;
    fb::Ref<fb::AudioSource> _audioSource;
};

}  // namespace game
