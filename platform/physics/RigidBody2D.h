#pragma once
// A rigid body: its object moves with the physics world. Dynamic bodies fall and
// collide, kinematic bodies move only as told, static bodies stay. Colliders on the
// object and below it (down to the next body) belong to it.
//
// Mass is the field's value, whatever the colliders' sizes; the shapes only place the
// centre of mass and give the inertia. Linear drag d multiplies the velocity by
// clamp(1 - h*d, 0, 1) each step of h seconds, after gravity, before the move.
//
// Rolling resistance r acts only at the end of a step in which the body touches a
// solid collider: its sliding or rolling speed along the contact (relative to what
// it touches) s becomes max(0, s - h*r*(s + 0.5)), and its spin shrinks by the same
// factor. Speed into or out of the contact is left alone, so bounces stay as they
// were, and a body in free flight never feels it (the aim preview stays exact).

#include "platform/core/Component.h"
#include "platform/physics/PhysicsLinks.h"
#include "platform/physics/Watched.h"

namespace fb {

class RigidBody2D : public Component {
    BodyLink link_;  // first: the settings below report their changes to it

public:
    static const TypeInfo& StaticType();

    enum class BodyType : int32_t { Dynamic = 0, Kinematic = 1, Static = 2 };

    // Settings: a change reaches the Box2D body at the next step or query.
    Watched<BodyType> bodyType{link_.changes, BodyLink::kType, BodyType::Dynamic};
    Watched<float> mass{link_.changes, BodyLink::kMass, 1.0f};
    Watched<float> gravityScale{link_.changes, BodyLink::kGravity, 1.0f};
    Watched<float> linearDrag{link_.changes, BodyLink::kDrag, 0.0f};
    Watched<float> angularDrag{link_.changes, BodyLink::kDrag, 0.05f};
    Watched<float> rollingResistance{link_.changes, BodyLink::kDrag, 0.0f};
    Watched<bool> fixedRotation{link_.changes, BodyLink::kRotation, false};
    // Swept collision against other moving bodies too (fast balls).
    Watched<bool> bullet{link_.changes, BodyLink::kBullet, false};

    RigidBody2D() { link_.dumpedVelocity = &_velocity; }

    // World units per second; settable at any time, also before the body exists.
    Vec2 Velocity();
    void SetVelocity(Vec2 velocity);
    // Degrees per second, anticlockwise positive.
    float AngularVelocity();
    void SetAngularVelocity(float degreesPerSecond);
    // An instant change of momentum through the centre of mass; wakes the body.
    void AddImpulse(Vec2 impulse);
    // A force for the next step through the centre of mass; wakes the body.
    void AddForce(Vec2 force);
    // Kinematic (or dynamic) bodies: arrive at `position` at the end of the next step,
    // moving there with the velocity that takes (so they push what is in the way).
    void MovePosition(Vec2 position);
    void MoveRotation(float degrees);

    bool IsAwake();
    void WakeUp();
    // Stops the body where it is and lets it sleep: it stays put (gravity no longer pulls
    // it down a gentle slope) until an impulse, a force, a new velocity, a moving body's
    // touch or the loss of what it rests on wakes it.
    void Rest();
    // Touching a solid (not a trigger) collider at the end of the last step.
    bool TouchesSolid();
    Vec2 WorldCenterOfMass();

    // The physics world's bookkeeping (platform/physics only).
    BodyLink& Link() { return link_; }
    const BodyLink& Link() const { return link_; }

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    b2Body* Body();

    Vec2 _velocity;  // mirrored after each step, for the state dump
};

}  // namespace fb
