/*
 * Connects a body component to the Box2D body that the physics world keeps for it. Enabling and
 * disabling register and unregister the component, and the other methods reach Box2D through one
 * accessor that has the world create a missing body on demand. While there is still no body,
 * velocities and impulses collect in pending fields of the shared link, and forces are dropped.
 * The public side uses degrees, Box2D radians.
 */
#include "platform/physics/RigidBody2D.h"

#include <box2d/box2d.h>

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorld.h"

namespace fb {

template <>
const FieldCodec& CodecOf<Watched<RigidBody2D::BodyType>>() {
    // Must stay ahead of the codec, which is built from it.
    static const std::unique_ptr<FieldCodec> plain =
        MakeEnumCodec("BodyType", {{"Dynamic", 0}, {"Kinematic", 1}, {"Static", 2}});
    static const WatchedCodec<RigidBody2D::BodyType> codec(*plain);
    return codec;
}

const TypeInfo& RigidBody2D::StaticType() {
    static const TypeInfo type = TypeInfo::Define<RigidBody2D>("RigidBody2D")
                                     .Field("bodyType", &RigidBody2D::bodyType)
                                     .Field("mass", &RigidBody2D::mass)
                                     .Field("gravityScale", &RigidBody2D::gravityScale)
                                     .Field("linearDrag", &RigidBody2D::linearDrag)
                                     .Field("angularDrag", &RigidBody2D::angularDrag)
                                     .Field("rollingResistance", &RigidBody2D::rollingResistance)
                                     .Field("fixedRotation", &RigidBody2D::fixedRotation)
                                     .Field("bullet", &RigidBody2D::bullet)
                                     .Private("_velocity", &RigidBody2D::_velocity);
    return type;
}

void RigidBody2D::OnEnabled() {
    if (PhysicsWorld* w = PhysicsWorld::Of(GetEngine())) w->Add(*this);
}

void RigidBody2D::OnDisabled() {
    if (link_.world) link_.world->Remove(*this, false);
}

void RigidBody2D::OnDestroyed() {
    if (link_.world) link_.world->Remove(*this, true);
}

// Even a plain getter can make the world take over waiting bodies and colliders here. The result
// can still be null, so callers check it.
b2Body* RigidBody2D::Body() {
    if (!link_.body && link_.wants && link_.world) link_.world->Flush();
    return link_.body;
}

Vec2 RigidBody2D::Velocity() {
    if (b2Body* b = Body()) {
        b2Vec2 v = b->GetLinearVelocity();
        return {v.x, v.y};
    }
    return link_.pendingVelocity;
}

void RigidBody2D::SetVelocity(Vec2 velocity) {
    if (b2Body* b = Body()) {
        b->SetLinearVelocity({velocity.x, velocity.y});
    } else {
        link_.pendingVelocity = velocity;
    }
}

float RigidBody2D::AngularVelocity() {
    if (b2Body* b = Body()) return b->GetAngularVelocity() * kDegPerRad;
    return link_.pendingAngularVelocity;
}

// 180 degrees per second reaches Box2D as about 3.14 radians; the pending value stays in degrees,
// so the getter returns it unconverted.
void RigidBody2D::SetAngularVelocity(float degreesPerSecond) {
    if (b2Body* b = Body()) {
        b->SetAngularVelocity(degreesPerSecond * kRadPerDeg);
    } else {
        link_.pendingAngularVelocity = degreesPerSecond;
    }
}

void RigidBody2D::AddImpulse(Vec2 impulse) {
    if (b2Body* b = Body()) {
        b->ApplyLinearImpulseToCenter({impulse.x, impulse.y}, true);
    } else if (bodyType == BodyType::Dynamic) {
        // Does by hand what Box2D would do: an impulse of 10 on mass 2 adds 5 to the velocity. The
        // lower bound avoids dividing by a zero mass.
        link_.pendingVelocity += impulse / std::max(mass.Get(), 1e-6f);
    }
}

void RigidBody2D::AddForce(Vec2 force) {
    if (b2Body* b = Body()) b->ApplyForceToCenter({force.x, force.y}, true);
}

// Only records the target; nothing moves during the call, and a later call replaces an earlier
// target.
void RigidBody2D::MovePosition(Vec2 position) { link_.movePosition = position; }
void RigidBody2D::MoveRotation(float degrees) { link_.moveRotation = degrees; }

bool RigidBody2D::IsAwake() {
    b2Body* b = Body();
    return b && b->IsAwake();
}

void RigidBody2D::WakeUp() {
    if (b2Body* b = Body()) b->SetAwake(true);
}

// Applies to dynamic bodies only; without a body, a pending velocity stays as it is.
void RigidBody2D::Rest() {
    b2Body* b = Body();
    if (!b || b->GetType() != b2_dynamicBody) return;
    // Box2D clears the velocities, the spin and the forces of a body it puts to sleep.
    b->SetAwake(false);
    *link_.dumpedVelocity = {};
}

bool RigidBody2D::TouchesSolid() {
    b2Body* b = Body();
    if (!b) return false;
    for (b2ContactEdge* e = b->GetContactList(); e; e = e->next) {
        const b2Contact* c = e->contact;
        // Box2D lists a contact as soon as the bounding boxes overlap, so the shapes themselves
        // must be checked for touching. A sensor on either side rules the contact out.
        if (c->IsTouching() && c->IsEnabled() && !c->GetFixtureA()->IsSensor() && !c->GetFixtureB()->IsSensor()) {
            return true;
        }
    }
    return false;
}

Vec2 RigidBody2D::WorldCenterOfMass() {
    if (b2Body* b = Body()) {
        b2Vec2 c = b->GetWorldCenter();
        return {c.x, c.y};
    }
    // Without a body there is no computed mass centre, so the object's position stands in.
    return Object().Position().xy();
}

}  // namespace fb
