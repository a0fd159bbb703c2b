#pragma once
// The common part of every 2D collider: material, trigger flag and offset, and the
// bookkeeping that ties it to the physics world. A collider attaches to the nearest
// enabled RigidBody2D on its object or above it, or else to a static body of its own
// that follows its object. Shapes are rebuilt when their numbers, the object's scale
// or the placement below the body change; the layer is the object's.

#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/physics/ColliderShape.h"

class b2Body;
class b2Fixture;

namespace fb {

class PhysicsWorld;
class RigidBody2D;

class Collider2D : public Component {
public:
    Vec2 offset;
    bool isTrigger = false;
    float friction = 0.4f;
    float bounciness = 0.0f;

    // The body it moves with, or nullptr for a collider on a static body of its own.
    RigidBody2D* AttachedRigidBody();
    // Whether the world point lies inside one of its shapes (lines contain nothing).
    bool OverlapPoint(Vec2 world);
    // World-space bounding box of its shapes; a zero box when it is not in the world.
    Box2 Bounds();
    bool InWorld() const { return !fixtures_.empty(); }

    // The outline, as points in the object's space mapped by `frame`.
    virtual void BuildShape(const ShapeFrame& frame, ShapeSink& sink) const = 0;
    // The numbers that define the outline; a change rebuilds the shapes.
    virtual void ShapeKey(std::vector<float>& out) const = 0;

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    // The fields every collider shares, first in each field table.
    template <class C>
    static void CommonFields(TypeInfo::Builder<C>& builder);

private:
    friend class PhysicsWorld;
    friend class ContactTracker;

    PhysicsWorld* world_ = nullptr;
    bool wants_ = false;       // active and enabled: should be in the world
    bool registered_ = false;  // listed by the world
    uint64_t seq_ = 0;         // registration order, for a stable call-in order
    std::vector<b2Fixture*> fixtures_;
    b2Body* body_ = nullptr;        // the Box2D body its fixtures hang on
    RigidBody2D* rigidBody_ = nullptr;
    bool ownBody_ = false;          // body_ is its own static body
    bool built_ = false;            // shapes made for the current settings (maybe none)
    // What the current fixtures were built from.
    std::vector<float> builtKey_;
    ShapeFrame builtFrame_;
    bool builtTrigger_ = false;
    float builtFriction_ = 0, builtBounciness_ = 0;
    int layer_ = 0;
    const GameObject* builtParent_ = nullptr;  // re-parenting may change the body
    Vec2 ownPosition_;
    float ownRotation_ = 0;
};

template <class C>
void Collider2D::CommonFields(TypeInfo::Builder<C>& builder) {
    builder.Field("offset", static_cast<Vec2 C::*>(&Collider2D::offset))
        .Field("isTrigger", static_cast<bool C::*>(&Collider2D::isTrigger))
        .Field("friction", static_cast<float C::*>(&Collider2D::friction))
        .Field("bounciness", static_cast<float C::*>(&Collider2D::bounciness));
}

}  // namespace fb
