#include "game/objects/TeleportPoint.h"

#include "game/audio/GlobalSound.h"
#include "game/audio/GlobalSoundPlayer.h"
#include "game/objects/PlayerBall.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/RigidBody2D.h"

namespace game {

const fb::TypeInfo& TeleportPoint::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<TeleportPoint>("TeleportPoint")
                                         .Field("DestinationPoint", &TeleportPoint::DestinationPoint)
                                         .Field("IsTeleporting", &TeleportPoint::IsTeleporting)
                                         .Field("TeleportSound", &TeleportPoint::TeleportSound)
                                         .Private("_audioSource", &TeleportPoint::_audioSource);
    return type;
}

void TeleportPoint::OnStart() { _audioSource = GlobalSound::InstanceSource(); }

// Trigger call-ins come after the physics step has finished: the body takes the new
// velocity now and jumps to the moved object before the next step.
void TeleportPoint::OnTriggerBegin(fb::Collider2D& other) {
    fb::GameObject& ballObject = other.Object();
    PlayerBall* ball = ballObject.GetComponent<PlayerBall>();
    TeleportPoint* destination = DestinationPoint.get();
    if (!ball || !destination || destination == this || IsTeleporting) return;
    destination->IsTeleporting = true;
    if (auto* body = ballObject.GetComponent<fb::RigidBody2D>()) {
        body->SetVelocity({0, 0});
        body->SetAngularVelocity(0);
    }
    ballObject.SetPosition(destination->Object().Position());
    ball->SetActiveFireballEffect(false);
    GlobalSoundPlayer::PlaySound(_audioSource, TeleportSound);
}

void TeleportPoint::OnTriggerEnd(fb::Collider2D& other) {
    // Only the ball leaving clears the guard; another body leaving does not.
    PlayerBall* ball = other.Object().GetComponent<PlayerBall>();
    if (!ball) return;
    IsTeleporting = false;
    ball->SetActiveFireballEffect(true);
}

}  // namespace game
