/*
 * Moves a collider in and out of the physics world as it is enabled, disabled or destroyed, and
 * answers questions from its Box2D fixtures. Each question asks the world to sync first, since
 * pending changes can replace the fixtures and body held in the link.
 */
#include "platform/physics/Collider2D.h"

#include <box2d/box2d.h>

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorld.h"

namespace fb {

void Collider2D::OnEnabled() {
    if (PhysicsWorld* w = PhysicsWorld::Of(GetEngine())) w->Add(*this);
}

void Collider2D::OnDisabled() {
    // False only marks it as unwanted; its fixtures go at the next flush.
    if (link_.world) link_.world->Remove(*this, false);
}

void Collider2D::OnDestroyed() {
    // True asks for the flush at once, because the object is freed right after.
    if (link_.world) link_.world->Remove(*this, true);
}

RigidBody2D* Collider2D::AttachedRigidBody() {
    if (link_.world) link_.world->Sync();
    return link_.rigidBody;
}

bool Collider2D::OverlapPoint(Vec2 world) {
    if (link_.world) link_.world->Sync();
    for (b2Fixture* f : link_.fixtures) {
        if (f->TestPoint({world.x, world.y})) return true;
    }
    return false;
}

Box2 Collider2D::Bounds() {
    if (link_.world) link_.world->Sync();
    if (link_.fixtures.empty() || !link_.body) return {};
    b2AABB all;
    all.lowerBound.Set(0, 0);
    all.upperBound.Set(0, 0);
    // Starting from the first box keeps the world origin out of the union.
    bool first = true;
    for (b2Fixture* f : link_.fixtures) {
        const b2Shape* shape = f->GetShape();
        for (int32 i = 0; i < shape->GetChildCount(); ++i) {
            b2AABB box;
            shape->ComputeAABB(&box, link_.body->GetTransform(), i);
            if (first) {
                all = box;
                first = false;
            } else {
                all.Combine(box);
            }
        }
    }
    b2Vec2 c = all.GetCenter(), e = all.GetExtents();
    return {{c.x, c.y}, {e.x, e.y}};
}

}  // namespace fb
