/*
 * Turns ball contacts into a single door opening. Both contact callbacks end in ActivateDoor, the
 * battery's by way of ChargeBattery, and State is the latch they share: once it is Active, both
 * return at once. The door's animator is looked up at creation and the sound source at start, so a
 * contact only uses references taken earlier.
 */
#include "game/objects/DoorTrigger.h"

#include "game/audio/GlobalSound.h"
#include "game/audio/GlobalSoundPlayer.h"
#include "game/objects/PlayerBall.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider2D.h"

namespace game {
namespace {

void SetVisible(const fb::Ref<fb::GameObject>& object, bool visible) {
    if (fb::GameObject* o = object.get()) o->SetActive(visible);
}

// The ball, when the collider's own object carries it.
PlayerBall* BallOf(fb::Collider2D& other) { return other.Object().GetComponent<PlayerBall>(); }

}  // namespace

const fb::TypeInfo& DoorTrigger::StaticType() {
    // Built on the first call and kept, so every caller gets a reference to the same description.
    static const fb::TypeInfo type =
        fb::TypeInfo::Define<DoorTrigger>("DoorTrigger")
            .Field("Door", &DoorTrigger::Door)
            .Enum("Type", &DoorTrigger::Type, "TriggerTypes", {{"Button", 1}, {"Battery", 2}})
            .Enum("State", &DoorTrigger::State, "TriggerStates", {{"Inactive", 0}, {"Active", 1}})
            .Field("InactiveState", &DoorTrigger::InactiveState)
            .Field("ActiveState", &DoorTrigger::ActiveState)
            .Field("ActivateSound", &DoorTrigger::ActivateSound)
            .Private("_doorAnimator", &DoorTrigger::_doorAnimator)
            .Private("_audioSource", &DoorTrigger::_audioSource);
    return type;
}

void DoorTrigger::OnCreate() {
    // Without a door the animator reference is not assigned, and ActivateDoor then skips only the
    // animation.
    if (const fb::GameObject* door = Door.get()) _doorAnimator = door->GetRef<fb::Animator>();
    if (Type == TriggerTypes::Button) {
        SetVisible(InactiveState, true);
        SetVisible(ActiveState, false);
    }
}

void DoorTrigger::OnStart() { _audioSource = GlobalSound::InstanceSource(); }

bool DoorTrigger::IsElectric(const PlayerBall& ball) const {
    return ball.BallState() == BallStateTypes::Electric;
}

void DoorTrigger::OnTriggerBegin(fb::Collider2D& other) {
    if (State == TriggerStates::Active) return;
    PlayerBall* ball = BallOf(other);
    if (!ball) return;
    if (Type == TriggerTypes::Button) {
        SetVisible(InactiveState, false);
        SetVisible(ActiveState, true);
        ActivateDoor();
    } else if (Type == TriggerTypes::Battery && IsElectric(*ball)) {
        ChargeBattery();
    }
}

void DoorTrigger::OnTriggerStay(fb::Collider2D& other) {
    // A ball already resting on the battery charges it as soon as it turns Electric.
    if (State != TriggerStates::Inactive || Type != TriggerTypes::Battery) return;
    PlayerBall* ball = BallOf(other);
    // Runs for a ball already in contact. The first charge sets State to Active, so later calls
    // stop at the test above and the sound is not repeated.
    if (ball && IsElectric(*ball)) ChargeBattery();
}

void DoorTrigger::ChargeBattery() {
    if (fb::GameObject* charged = Object().FindChild("Charged")) charged->SetActive(true);
    ActivateDoor();
}

void DoorTrigger::ActivateDoor() {
    GlobalSoundPlayer::PlaySound(_audioSource, ActivateSound);
    // Set whether or not there is an animator, so a trigger without a door is also spent after one
    // firing.
    State = TriggerStates::Active;
    if (fb::Animator* animator = _doorAnimator.get()) animator->SetBool("IsClosed", false);
}

}  // namespace game
