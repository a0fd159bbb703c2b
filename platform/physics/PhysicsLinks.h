#pragma once
// The physics world's bookkeeping for one collider or one body: which Box2D body and
// fixtures it has, what has changed since the world applied it, and what the world
// last gave its object. Each component owns its link (so it lives as long as the
// component) and hands it out through Link(); only platform/physics reads or writes it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/Math.h"
#include "platform/physics/ColliderShape.h"
#include "platform/physics/Watched.h"

class b2Body;
class b2Fixture;

namespace fb {

class Component;
class ContactListener;
class GameObject;
class PhysicsWorld;
class RigidBody2D;

struct ColliderLink {
    static constexpr ChangeBits kShape = 1;     // outline, offset or trigger flag: rebuild
    static constexpr ChangeBits kMaterial = 2;  // friction, bounciness

    ChangeBits changes = 0;
    PhysicsWorld* world = nullptr;
    bool wants = false;       // active and enabled: should be in the world
    bool registered = false;  // listed by the world
    uint64_t seq = 0;         // registration order, for a stable call-in order
    std::vector<b2Fixture*> fixtures;
    b2Body* body = nullptr;   // the Box2D body its fixtures hang on
    RigidBody2D* rigidBody = nullptr;
    bool ownBody = false;     // body is its own static body
    bool built = false;       // shapes made for the current settings (maybe none)
    // What the current fixtures were built in.
    ShapeFrame builtFrame;
    int layer = 0;
    const GameObject* builtParent = nullptr;  // re-parenting may change the body
    Vec2 ownPosition;
    float ownRotation = 0;
    // What its shapes and its own body were last made from: its object and every one
    // above it, each by the bits of what counts. The same bits mean nothing of it moved.
    struct Placed {
        const GameObject* object;
        uint32_t bits[5];  // position x, y, rotation, scale x, y
        bool whole;        // or only the scale counts
    };
    std::vector<Placed> framedFrom;  // what builtFrame was worked out from
    std::vector<Placed> placedFrom;  // and the placement of its own body too, once taken over
    bool framed = false;
    bool placed = false;
    // The contact listeners among its object's components, in component order:
    // looked up when it registers, and again only when the object's components change.
    struct Listener {
        Component* component;
        ContactListener* listener;
    };
    std::vector<Listener> listeners;
    size_t listenedCount = 0;                 // the object's components when looked up,
    std::weak_ptr<Component> listenedLast;    // and the last of them
    bool listenersKnown = false;
};

struct BodyLink {
    static constexpr ChangeBits kType = 1;
    static constexpr ChangeBits kGravity = 2;
    static constexpr ChangeBits kDrag = 4;
    static constexpr ChangeBits kRotation = 8;  // fixed rotation
    static constexpr ChangeBits kBullet = 16;
    static constexpr ChangeBits kMass = 32;
    static constexpr ChangeBits kAll = 63;

    ChangeBits changes = 0;
    PhysicsWorld* world = nullptr;
    bool wants = false;
    bool registered = false;
    b2Body* body = nullptr;
    bool massDirty = true;
    // The placement the world last gave the object (or found on it).
    Vec2 syncedPosition;
    float syncedRotation = 0;
    bool awakeAtWriteBack = true;
    // Held until the body exists.
    Vec2 pendingVelocity;
    float pendingAngularVelocity = 0;
    std::optional<Vec2> movePosition;
    std::optional<float> moveRotation;
    // A move under way in the current step: where it ends, and the velocities to restore.
    bool moving = false;
    Vec2 moveTarget;
    float moveTargetAngle = 0;
    Vec2 savedVelocity;
    float savedAngularVelocity = 0;
    Vec2* dumpedVelocity = nullptr;  // the body's "_velocity" field, mirrored after each step
};

}  // namespace fb
