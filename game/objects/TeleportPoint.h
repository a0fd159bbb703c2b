#pragma once
// Sends the ball to its DestinationPoint: the ball arrives at rest (no speed, no
// spin) at the destination's place, its flames hidden until it next leaves a teleport
// area. The destination's IsTeleporting guard keeps the arrival from sending the ball
// straight back; it is cleared when the ball leaves the destination's area, so the ball
// goes back only after it has left and entered again. Two points that name each other
// form a two-way pair.
//
// Only the object that carries the ball (its PlayerBall) counts, not a collider below
// it. A point without a destination, or with itself as destination, does nothing.

#include "platform/core/Component.h"
#include "platform/physics/ContactListener.h"

namespace fb {
class AudioSource;
}

namespace game {

class TeleportPoint : public fb::Component, public fb::ContactListener {
public:
    static const fb::TypeInfo& StaticType();

    fb::Ref<TeleportPoint> DestinationPoint;
    bool IsTeleporting = false;
    fb::ClipRef TeleportSound;

protected:
    void OnStart() override;
    void OnTriggerBegin(fb::Collider2D& other) override;
    void OnTriggerEnd(fb::Collider2D& other) override;

private:
    fb::Ref<fb::AudioSource> _audioSource;
};

}  // namespace game
