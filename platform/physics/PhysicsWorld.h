#pragma once
// The physics system: one Box2D world stepped once per physics step of the engine.
//
// Before each step the world takes over what game code changed: bodies and colliders
// that came or went, moved objects (a teleport), settings marked changed (Watched.h)
// and shapes. After the
// step it writes the bodies' placements back to their objects, then delivers the
// call-ins in this order, each group sorted by the colliders' registration order:
// contact begins, trigger begins, trigger stays (every step while two colliders
// overlap, sleeping bodies included), trigger ends. Ends also come when a collider is
// disabled, hidden or destroyed: at the next step, or at the end of the frame in which
// its object was destroyed.
//
// Game code never runs inside a Box2D callback. Bodies and colliders that come or go
// are taken over lazily: before the next step, right after the call-ins of a step, at
// the end of the frame, or when a query or a body's velocity needs them. Settings come from content/project.json: "gravity",
// "fixedStep", "layers" with "ignoreCollisions", "raycastsHitTriggers", and an optional
// "physics" section {"velocityIterations": 8, "positionIterations": 3}.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/base/Math.h"
#include "platform/physics/ColliderShape.h"
#include "platform/physics/RaycastHit.h"

class b2Body;
class b2World;
struct b2AABB;

namespace fb {

class Collider2D;
class ContactTracker;
class Engine;
class GameObject;
class RigidBody2D;
struct PhysicsEvent;

class PhysicsWorld : public EngineSystem {
public:
    static constexpr uint32_t kAllLayers = 0xffffffffu;

    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    int Order() const override { return 0; }
    void OnPhysicsStep(Engine& engine, float step) override;
    void OnFrameLate(Engine& engine) override;

    Vec2 Gravity() const;
    void SetGravity(Vec2 gravity);

    // The nearest collider on one of the layers in the mask (bit n = layer n) that
    // the ray from `origin` along `direction` meets within `distance`. Triggers count
    // when project.json sets "raycastsHitTriggers". Rays that start inside a shape do
    // not hit that shape.
    RaycastHit Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask = kAllLayers);
    // Colliders whose shapes contain the point, in registration order. The collision
    // matrix plays no part, so touch areas on layers that collide with nothing count.
    std::vector<Collider2D*> OverlapPoint(Vec2 point, uint32_t layerMask = kAllLayers, bool includeTriggers = true);

    // Takes over the scene's changes now; queries and steps do this themselves.
    void Sync();
    int BodyCount() const;

    // For benchmarks: the wall time of the world's own work (its steps without the
    // call-ins they deliver, and syncs and queries) and of Box2D's steps within it, added
    // up while a Timing is given, with the rays cast (for a bare world to cast as well).
    struct Timing {
        struct Ray {
            Vec2 from, to;
            uint32_t layerMask;
        };
        double ownSeconds = 0;
        double box2dStepSeconds = 0;
        long steps = 0;
        std::vector<Ray> rays;
    };
    void TimeInto(Timing* timing) { timing_ = timing; }
    const b2World& Box2DWorld() const { return *world_; }

    // For the components.
    void Add(RigidBody2D& body);
    void Remove(RigidBody2D& body, bool destroyed);
    void Add(Collider2D& collider);
    void Remove(Collider2D& collider, bool destroyed);
    void Flush();
    static PhysicsWorld* Of(Engine& engine);

private:
    void Prepare();
    void SyncPlacements();
    void CreateBody(RigidBody2D& body);
    void DestroyBody(RigidBody2D& body);
    void ApplyBodySettings(RigidBody2D& body);
    void ApplyMass(RigidBody2D& body);
    RigidBody2D* BodyFor(Collider2D& collider) const;
    void Build(Collider2D& collider, RigidBody2D* body);
    bool Reshape(Collider2D& collider, const ShapeFrame& frame);
    void Unbuild(Collider2D& collider);
    void EndPairsOf(Collider2D& collider);
    void WakeOverlapping(b2Body* body);
    void MoveStatic(b2Body* body, Vec2 position, float radians);
    static void AddBoxesOf(const b2Body* body, std::vector<b2AABB>& boxes);
    void WakeAround(b2Body* body, const std::vector<b2AABB>& boxes);
    bool FitsItsBoxes(b2Body* body, const std::vector<b2AABB>& boxes) const;
    void LearnDynamics();
    void NoteFramed(Collider2D& collider, const GameObject& bodyObject);
    void ApplyRollingResistance(float step);
    void WriteBack();
    void MarkDoomed();
    void StepWorld(float step, std::vector<PhysicsEvent>& events);
    void CollectStepEvents(std::vector<PhysicsEvent>& out);
    void Deliver(std::vector<PhysicsEvent>& events);
    void DeliverPendingEnds();

    Engine& engine_;
    std::unique_ptr<ContactTracker> tracker_;
    std::unique_ptr<b2World> world_;
    // A body without shapes: moving it only tells Box2D to look for new contacts at the
    // next step, as moving a body in place would.
    b2Body* marker_ = nullptr;
    // Whether the list of shapes on dynamic bodies (in the scratch) is up to date.
    bool dynamicsKnown_ = false;
    uint64_t destroyMarksSeen_ = ~uint64_t{0};
    bool lookForDoomed_ = true;
    struct Scratch;
    std::unique_ptr<Scratch> scratch_;
    Timing* timing_ = nullptr;
    std::vector<std::shared_ptr<RigidBody2D>> bodies_;
    std::vector<std::shared_ptr<Collider2D>> colliders_;
    std::vector<PhysicsEvent> pendingEnds_;
    bool structureDirty_ = false;
    bool delivering_ = false;
    uint64_t nextSeq_ = 1;
    int velocityIterations_ = 8;
    int positionIterations_ = 3;
    float step_ = 0.02f;
};

}  // namespace fb
