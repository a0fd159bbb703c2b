#include "platform/physics/RigidBody2D.h"

#include <box2d/box2d.h>

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorld.h"

namespace fb {

const TypeInfo& RigidBody2D::StaticType() {
    static const TypeInfo type = TypeInfo::Define<RigidBody2D>("RigidBody2D")
                                     .Enum("bodyType", &RigidBody2D::bodyType, "BodyType",
                                           {{"Dynamic", 0}, {"Kinematic", 1}, {"Static", 2}})
                                     .Field("mass", &RigidBody2D::mass)
                                     .Field("gravityScale", &RigidBody2D::gravityScale)
                                     .Field("linearDrag", &RigidBody2D::linearDrag)
                                     .Field("angularDrag", &RigidBody2D::angularDrag)
                                     .Field("fixedRotation", &RigidBody2D::fixedRotation)
                                     .Field("bullet", &RigidBody2D::bullet)
                                     .Private("_velocity", &RigidBody2D::_velocity);
    return type;
}

void RigidBody2D::OnEnabled() {
    if (PhysicsWorld* w = PhysicsWorld::Of(GetEngine())) w->Add(*this);
}

void RigidBody2D::OnDisabled() {
    if (world_) world_->Remove(*this, false);
}

void RigidBody2D::OnDestroyed() {
    if (world_) world_->Remove(*this, true);
}

b2Body* RigidBody2D::Body() {
    if (!body_ && wants_ && world_) world_->Flush();
    return body_;
}

Vec2 RigidBody2D::Velocity() {
    if (b2Body* b = Body()) {
        b2Vec2 v = b->GetLinearVelocity();
        return {v.x, v.y};
    }
    return pendingVelocity_;
}

void RigidBody2D::SetVelocity(Vec2 velocity) {
    if (b2Body* b = Body()) {
        b->SetLinearVelocity({velocity.x, velocity.y});
    } else {
        pendingVelocity_ = velocity;
    }
}

float RigidBody2D::AngularVelocity() {
    if (b2Body* b = Body()) return b->GetAngularVelocity() * kDegPerRad;
    return pendingAngularVelocity_;
}

void RigidBody2D::SetAngularVelocity(float degreesPerSecond) {
    if (b2Body* b = Body()) {
        b->SetAngularVelocity(degreesPerSecond * kRadPerDeg);
    } else {
        pendingAngularVelocity_ = degreesPerSecond;
    }
}

void RigidBody2D::AddImpulse(Vec2 impulse) {
    if (b2Body* b = Body()) {
        b->ApplyLinearImpulseToCenter({impulse.x, impulse.y}, true);
    } else if (bodyType == BodyType::Dynamic) {
        pendingVelocity_ += impulse / std::max(mass, 1e-6f);
    }
}

void RigidBody2D::AddForce(Vec2 force) {
    if (b2Body* b = Body()) b->ApplyForceToCenter({force.x, force.y}, true);
}

void RigidBody2D::MovePosition(Vec2 position) { movePosition_ = position; }
void RigidBody2D::MoveRotation(float degrees) { moveRotation_ = degrees; }

bool RigidBody2D::IsAwake() {
    b2Body* b = Body();
    return b && b->IsAwake();
}

void RigidBody2D::WakeUp() {
    if (b2Body* b = Body()) b->SetAwake(true);
}

Vec2 RigidBody2D::WorldCenterOfMass() {
    if (b2Body* b = Body()) {
        b2Vec2 c = b->GetWorldCenter();
        return {c.x, c.y};
    }
    return Object().Position().xy();
}

}  // namespace fb
