#pragma once
// Listens to Box2D and keeps, per pair of colliders, how many Box2D contacts touch.
// A collider made of several shapes, or a terrain line of many segments, so begins
// and ends once per pair. Nothing here touches the world or game code: the world
// reads the table after each step and delivers the call-ins itself.

#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "platform/base/Math.h"

namespace fb {

class Collider2D;
class GameObject;
class ProjectSettings;

struct ContactPair {
    Collider2D* a = nullptr;  // the one registered first
    Collider2D* b = nullptr;
    bool trigger = false;
    int touching = 0;        // Box2D contacts of the pair that touch now
    bool active = false;     // its begin has been reported
    bool haveBegin = false;  // the fields below hold the first touch of this step
    Vec2 point;
    Vec2 normal;             // from a towards b
    Vec2 relativeVelocity;   // b's centre velocity minus a's, before the solver
};

using PairKey = std::pair<uint64_t, uint64_t>;

// A call-in to deliver after a step (or at the end of the frame).
struct PhysicsEvent {
    enum class Kind { ContactBegin, TriggerBegin, TriggerStay, TriggerEnd };
    Kind kind = Kind::ContactBegin;
    std::shared_ptr<Collider2D> a, b;
    std::shared_ptr<GameObject> objectA, objectB;  // keep both objects readable until delivered
    Vec2 point, normal, relativeVelocity;
    long frame = 0;
};

class ContactTracker : public b2ContactListener, public b2ContactFilter {
public:
    explicit ContactTracker(const ProjectSettings& project) : project_(project) {}

    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;

    std::map<PairKey, ContactPair>& Pairs() { return pairs_; }
    static Collider2D* ColliderOf(b2Fixture* fixture) {
        return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
    }

private:
    const ProjectSettings& project_;
    std::map<PairKey, ContactPair> pairs_;
};

}  // namespace fb
