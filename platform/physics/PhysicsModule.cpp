/*
 * Lists the physics component types in the global registry and gives an engine its single physics
 * world. Installing again returns the world already there, without another scan for components.
 */
#include "platform/physics/PhysicsModule.h"

#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CapsuleCollider2D.h"
#include "platform/physics/ChainCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/EdgeCollider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PolygonCollider2D.h"
#include "platform/physics/RigidBody2D.h"

namespace fb {

void RegisterPhysicsTypes() {
    TypeRegistry& r = TypeRegistry::Global();
    r.Add<RigidBody2D>();
    r.Add<CircleCollider2D>();
    r.Add<BoxCollider2D>();
    r.Add<CapsuleCollider2D>();
    r.Add<PolygonCollider2D>();
    r.Add<EdgeCollider2D>();
    r.Add<ChainCollider2D>();
}

PhysicsWorld& InstallPhysics(Engine& engine) {
    if (PhysicsWorld* existing = engine.GetSystem<PhysicsWorld>()) return *existing;
    auto world = std::make_unique<PhysicsWorld>(engine);
    // Taken before the move below, which leaves world null.
    PhysicsWorld& w = *world;
    engine.AddSystem(std::move(world));
    // Colliders enabled before this point found no world to join, so active components are taken
    // in here. Adding only registers them; their Box2D bodies and fixtures are made at the next
    // flush.
    for (RigidBody2D* b : engine.FindComponents<RigidBody2D>()) {
        if (b->IsActiveAndEnabled()) w.Add(*b);
    }
    for (Collider2D* c : engine.FindComponents<Collider2D>()) {
        if (c->IsActiveAndEnabled()) w.Add(*c);
    }
    return w;
}

}  // namespace fb
