#pragma once
// The common part of every 2D collider: material, trigger flag and offset, and the
// link that ties it to the physics world. A collider attaches to the nearest enabled
// RigidBody2D on its object or above it, or else to a static body of its own that
// follows its object. Its settings are Watched: a change rebuilds the shapes (or
// updates the material) at the next step or query, and so do changes of the object's
// scale or of the placement below the body; the layer is the object's.

#include <vector>

#include "platform/core/Component.h"
#include "platform/physics/ColliderShape.h"
#include "platform/physics/PhysicsLinks.h"
#include "platform/physics/Watched.h"

namespace fb {

class RigidBody2D;

class Collider2D : public Component {
    ColliderLink link_;  // first: the settings below report their changes to it

public:
    Watched<Vec2> offset{link_.changes, ColliderLink::kShape, {}};
    Watched<bool> isTrigger{link_.changes, ColliderLink::kShape, false};
    Watched<float> friction{link_.changes, ColliderLink::kMaterial, 0.4f};
    Watched<float> bounciness{link_.changes, ColliderLink::kMaterial, 0.0f};

    // The body it moves with, or nullptr for a collider on a static body of its own.
    RigidBody2D* AttachedRigidBody();
    // Whether the world point lies inside one of its shapes (lines contain nothing).
    bool OverlapPoint(Vec2 world);
    // World-space bounding box of its shapes; a zero box when it is not in the world.
    Box2 Bounds();
    bool InWorld() const { return !link_.fixtures.empty(); }

    // The outline, as points in the object's space mapped by `frame`.
    virtual void BuildShape(const ShapeFrame& frame, ShapeSink& sink) const = 0;

    // The physics world's bookkeeping (platform/physics only).
    ColliderLink& Link() { return link_; }
    const ColliderLink& Link() const { return link_; }

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    // A setting that defines the outline: a change rebuilds the shapes.
    template <class T>
    Watched<T> ShapeSetting(T value) {
        return Watched<T>(link_.changes, ColliderLink::kShape, std::move(value));
    }

    // The fields every collider shares, first in each field table.
    template <class C>
    static void CommonFields(TypeInfo::Builder<C>& builder);
};

template <class C>
void Collider2D::CommonFields(TypeInfo::Builder<C>& builder) {
    builder.Field("offset", static_cast<Watched<Vec2> C::*>(&Collider2D::offset))
        .Field("isTrigger", static_cast<Watched<bool> C::*>(&Collider2D::isTrigger))
        .Field("friction", static_cast<Watched<float> C::*>(&Collider2D::friction))
        .Field("bounciness", static_cast<Watched<float> C::*>(&Collider2D::bounciness));
}

}  // namespace fb
