#pragma once
// A rigid body: its object moves with the physics world. Dynamic bodies fall and
// collide, kinematic bodies move only as told, static bodies stay. Colliders on the
// object and below it (down to the next body) belong to it.
//
// Mass is the field's value, whatever the colliders' sizes; the shapes only place the
// centre of mass and give the inertia. Linear drag d multiplies the velocity by
// clamp(1 - h*d, 0, 1) each step of h seconds, after gravity, before the move.

#include <optional>

#include "platform/core/Component.h"

class b2Body;

namespace fb {

class PhysicsWorld;

class RigidBody2D : public Component {
public:
    static const TypeInfo& StaticType();

    enum class BodyType : int32_t { Dynamic = 0, Kinematic = 1, Static = 2 };

    BodyType bodyType = BodyType::Dynamic;
    float mass = 1.0f;
    float gravityScale = 1.0f;
    float linearDrag = 0.0f;
    float angularDrag = 0.05f;
    bool fixedRotation = false;
    bool bullet = false;  // swept collision against other moving bodies too (fast balls)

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
    Vec2 WorldCenterOfMass();

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    friend class PhysicsWorld;

    b2Body* Body();

    PhysicsWorld* world_ = nullptr;
    bool wants_ = false;
    bool registered_ = false;
    b2Body* body_ = nullptr;
    bool massDirty_ = true;
    // Values applied to the Box2D body, to notice field changes.
    float builtMass_ = -1, builtLinearDrag_ = -1, builtAngularDrag_ = -1, builtStep_ = 0;
    // The placement the world last gave the object (or found on it).
    Vec2 syncedPosition_;
    float syncedRotation_ = 0;
    bool awakeAtWriteBack_ = true;
    // Held until the body exists.
    Vec2 pendingVelocity_;
    float pendingAngularVelocity_ = 0;
    std::optional<Vec2> movePosition_;
    std::optional<float> moveRotation_;
    // A move under way in the current step: where it ends, and the velocities to restore.
    bool moving_ = false;
    Vec2 moveTarget_;
    float moveTargetAngle_ = 0;
    Vec2 savedVelocity_;
    float savedAngularVelocity_ = 0;
    Vec2 _velocity;  // mirrored after each step, for the state dump
};

}  // namespace fb
