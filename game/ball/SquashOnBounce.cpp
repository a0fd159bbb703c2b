/*
 * Turns a hard contact into a short squash of the ball's look. OnContactBegin stores the strength
 * and direction and sets the age to 0; OnAfterUpdate ages it and poses the two look objects from
 * it.
 */
#include "game/ball/SquashOnBounce.h"

#include <cmath>

#include "platform/core/GameTime.h"

namespace game {

const fb::TypeInfo& SquashOnBounce::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<SquashOnBounce>("SquashOnBounce")
                                         .Field("squash", &SquashOnBounce::squash)
                                         .Field("spinning", &SquashOnBounce::spinning)
                                         .Field("radius", &SquashOnBounce::radius)
                                         .Field("minSpeed", &SquashOnBounce::minSpeed)
                                         .Field("speedForFull", &SquashOnBounce::speedForFull)
                                         .Field("maxSquash", &SquashOnBounce::maxSquash)
                                         .Field("duration", &SquashOnBounce::duration)
                                         .Private("_amount", &SquashOnBounce::_amount)
                                         .Private("_age", &SquashOnBounce::_age)
                                         .Private("_normal", &SquashOnBounce::_normal);
    return type;
}

void SquashOnBounce::OnContactBegin(const fb::Contact2D& contact) {
    if (contact.relativeSpeed < minSpeed || contact.normal.LengthSquared() == 0) return;
    const float range = std::max(speedForFull - minSpeed, 1e-3f);
    // With the default fields a hit at 2.5 gives 0.25 of maxSquash, or 0.075, one at 8.25 gives
    // 0.225, and the clamp reaches the full 0.3 from 11.125 on.
    const float amount = maxSquash * fb::Clamp01((contact.relativeSpeed - minSpeed) / range + 0.25f);
    // A harder hit while still squashed takes over; a softer one leaves it be.
    const float left = _age < duration ? _amount * (1 - _age / duration) : 0.0f;
    if (amount < left) return;
    _amount = amount;
    _age = 0;
    _normal = contact.normal.Normalized();
}

void SquashOnBounce::OnEnabled() {
    _amount = 0;
    _age = 0;
}

void SquashOnBounce::OnAfterUpdate() {
    fb::GameObject& ball = Object();
    _age += Time().deltaTime;
    const float u = duration > 0 ? fb::Clamp01(_age / duration) : 1.0f;
    // Out fast, back with a small wobble past round.
    const float squashNow = _amount * (1 - u) * std::cos(u * fb::kPi * 1.5f);
    if (fb::GameObject* s = squash.get()) {
        // Turning the holder's x axis onto the normal lets the scale below flatten along the hit
        // and widen across it.
        const float angle = std::atan2(_normal.y, _normal.x) * 180.0f / fb::kPi;
        s->SetRotation(angle);
        s->SetLocalScale({1 - squashNow, 1 + squashNow * 0.6f, 1});
        // Keep the pressed side on the surface.
        const fb::Vec2 shift = _normal * (squashNow * radius);
        const fb::Vec3 at = ball.Position();
        s->SetPosition({at.x + shift.x, at.y + shift.y, at.z});
    }
    // Comes after the holder's rotation, which would otherwise turn the look inside it too.
    if (fb::GameObject* look = spinning.get()) look->SetRotation(ball.Rotation());
}

}  // namespace game
