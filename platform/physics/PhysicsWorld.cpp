#include "platform/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/base/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/ContactListener.h"
#include "platform/physics/ContactTracker.h"
#include "platform/physics/RigidBody2D.h"
#include "platform/physics/ShapeGeometry.h"

namespace fb {
namespace {
// Box2D refuses line segments and polygon edges shorter than its slop.
constexpr float kWeldDistance = 1.5f * b2_linearSlop;
constexpr float kMinTriangleArea = 1e-5f;
// Rolling resistance slows as if the body were this much faster (units per second),
// so it comes to a stop instead of creeping on for ever.
constexpr float kRollingCreep = 0.5f;

b2Vec2 B2(Vec2 v) { return {v.x, v.y}; }
Vec2 V2(const b2Vec2& v) { return {v.x, v.y}; }

b2BodyType TypeOf(RigidBody2D::BodyType t) {
    switch (t) {
        case RigidBody2D::BodyType::Kinematic: return b2_kinematicBody;
        case RigidBody2D::BodyType::Static: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}

// Box2D divides the velocity by (1 + h*c) each step; our drag d multiplies it by
// (1 - h*d), clamped at 0. The two agree for c = d / (1 - h*d).
float Box2DDamping(float drag, float step) {
    if (!(drag > 0)) return 0;
    float hd = step * drag;
    if (hd >= 1) return std::numeric_limits<float>::max();
    return drag / (1 - hd);
}

// An object's placement relative to its parent as an affine map.
struct Affine {
    Vec2 ex{1, 0}, ey{0, 1}, t;
    Vec2 Linear(Vec2 p) const { return ex * p.x + ey * p.y; }
    Vec2 Map(Vec2 p) const { return t + Linear(p); }
};

Affine Compose(const Affine& outer, const Affine& inner) {
    return {outer.Linear(inner.ex), outer.Linear(inner.ey), outer.Map(inner.t)};
}

Affine LocalOf(const GameObject& o) {
    float r = DegToRad(o.LocalRotation());
    float c = std::cos(r), s = std::sin(r);
    Vec3 sc = o.LocalScale();
    return {{c * sc.x, s * sc.x}, {-s * sc.y, c * sc.y}, o.LocalPosition().xy()};
}

// Maps the collider object's space into the rigid frame of the body's object: the
// placements between the two, then the body object's own scale. Built from local
// values only, so a moving body does not make its shapes look changed.
ShapeFrame FrameFor(const GameObject& collider, const GameObject& bodyObject) {
    Affine m;
    for (const GameObject* o = &collider; o && o != &bodyObject; o = o->Parent()) m = Compose(LocalOf(*o), m);
    Vec3 s = bodyObject.LossyScale();
    m = Compose(Affine{{s.x, 0}, {0, s.y}, {}}, m);
    return {m.t, m.ex, m.ey};
}

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Turns a collider's outline into Box2D shapes, handed one by one to `add` (which
// makes fixtures of them, or reshapes fixtures already there).
template <class AddShape>
class FixtureSink : public ShapeSink {
public:
    explicit FixtureSink(AddShape& add) : add_(add) {}

    void Circle(Vec2 center, float radius) override {
        if (!(radius > 0) || !std::isfinite(radius) || !Finite(center)) return;
        b2CircleShape s;
        s.m_p = B2(center);
        s.m_radius = radius;
        Add(s);
    }

    void Polygon(const std::vector<Vec2>& points) override {
        std::vector<Vec2> w = geometry::Weld(points, kWeldDistance, true);
        if (w.size() < 3) return;
        if (geometry::SignedArea2(w) < 0) std::reverse(w.begin(), w.end());
        if (w.size() <= b2_maxPolygonVertices && geometry::IsConvex(w)) {
            if (geometry::SignedArea2(w) * 0.5f >= kMinTriangleArea) AddPolygon(w.data(), w.size());
            return;
        }
        for (const auto& tri : geometry::Triangulate(w, kMinTriangleArea)) AddPolygon(tri.data(), 3);
    }

    void Chain(const std::vector<Vec2>& points, bool loop) override {
        std::vector<Vec2> w = geometry::Weld(points, kWeldDistance, loop);
        if (loop) {
            if (w.size() < 3) return;
            // Loops collide on the side their edges' right-hand normals face: outwards
            // when the points run anticlockwise.
            if (geometry::SignedArea2(w) < 0) std::reverse(w.begin(), w.end());
            std::vector<b2Vec2> v(w.size());
            for (size_t i = 0; i < w.size(); ++i) v[i] = B2(w[i]);
            b2ChainShape s;
            s.CreateLoop(v.data(), static_cast<int32>(v.size()));
            Add(s);
            return;
        }
        if (w.size() < 2) return;
        // Box2D lines are one-sided; two facing away from each other make a two-sided
        // line that still lets bodies glide over its joints.
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<b2Vec2> v(w.size());
            for (size_t i = 0; i < w.size(); ++i) v[i] = B2(pass == 0 ? w[i] : w[w.size() - 1 - i]);
            const size_t n = v.size();
            b2Vec2 before = v[0] + (v[0] - v[1]);
            b2Vec2 after = v[n - 1] + (v[n - 1] - v[n - 2]);
            b2ChainShape s;
            s.CreateChain(v.data(), static_cast<int32>(n), before, after);
            Add(s);
        }
    }

private:
    void AddPolygon(const Vec2* points, size_t count) {
        b2Vec2 v[b2_maxPolygonVertices];
        for (size_t i = 0; i < count; ++i) v[i] = B2(points[i]);
        b2PolygonShape s;
        s.Set(v, static_cast<int32>(count));
        Add(s);
    }
    void Add(const b2Shape& shape) { add_(shape); }

    AddShape& add_;
};

// The broad-phase proxy of a fixture's child: Box2D hands out its box by reference, and
// the box is the proxy's first member.
const b2FixtureProxy& ProxyOf(const b2Fixture* f, int32 child) {
    return *reinterpret_cast<const b2FixtureProxy*>(&f->GetAABB(child));
}

// `inner` lies inside `outer` by at least `margin` on every side.
bool WellInside(const b2AABB& inner, const b2AABB& outer, float margin) {
    return outer.lowerBound.x + margin <= inner.lowerBound.x && outer.lowerBound.y + margin <= inner.lowerBound.y &&
           inner.upperBound.x + margin <= outer.upperBound.x && inner.upperBound.y + margin <= outer.upperBound.y;
}

uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

// Adds the wall time of its scope to `total`, when there is one.
class Stopwatch {
public:
    explicit Stopwatch(double* total) : total_(total) {
        if (total_) start_ = std::chrono::steady_clock::now();
    }
    ~Stopwatch() {
        if (total_) *total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

private:
    double* total_;
    std::chrono::steady_clock::time_point start_;
};

// Notes `o` and the objects above it: below `wholeBelow` all of their placement, from
// there up their scale (or all of it with `wholeAbove`).
void Remember(std::vector<ColliderLink::Placed>& into, const GameObject& o, const GameObject* wholeBelow, bool wholeAbove) {
    into.clear();
    bool whole = true;
    for (const GameObject* p = &o; p; p = p->Parent()) {
        if (p == wholeBelow) whole = wholeAbove;
        const Vec3 at = p->LocalPosition();
        const Vec3 sc = p->LocalScale();
        into.push_back({p, {Bits(at.x), Bits(at.y), Bits(p->LocalRotation()), Bits(sc.x), Bits(sc.y)}, whole});
    }
}

// Whether `o` and the objects above it are still what was noted.
bool StillSame(const std::vector<ColliderLink::Placed>& noted, const GameObject& o) {
    size_t i = 0;
    for (const GameObject* p = &o; p; p = p->Parent(), ++i) {
        if (i == noted.size()) return false;
        const ColliderLink::Placed& was = noted[i];
        const Vec3 sc = p->LocalScale();
        if (was.object != p || was.bits[3] != Bits(sc.x) || was.bits[4] != Bits(sc.y)) return false;
        if (!was.whole) continue;
        const Vec3 at = p->LocalPosition();
        if (was.bits[0] != Bits(at.x) || was.bits[1] != Bits(at.y) || was.bits[2] != Bits(p->LocalRotation())) return false;
    }
    return i == noted.size();
}

std::shared_ptr<Collider2D> Share(Collider2D& c) {
    return std::static_pointer_cast<Collider2D>(c.shared_from_this());
}

// The contact listeners on a collider's object, looked up again only when the
// object's components changed. They are only ever appended, or erased once destroyed,
// so the count and the last one tell; the last one is compared by its control block,
// which the weak handle keeps, so a new component cannot pass for it.
void FindListeners(Collider2D& collider) {
    ColliderLink& l = collider.Link();
    const auto& components = collider.Object().Components();
    if (l.listenersKnown && l.listenedCount == components.size() &&
        (components.empty() ||
         (!l.listenedLast.owner_before(components.back()) && !components.back().owner_before(l.listenedLast)))) {
        return;
    }
    l.listeners.clear();
    for (const auto& c : components) {
        if (auto* listener = dynamic_cast<ContactListener*>(c.get())) l.listeners.push_back({c.get(), listener});
    }
    l.listenedCount = components.size();
    l.listenedLast = components.empty() ? std::weak_ptr<Component>() : components.back();
    l.listenersKnown = true;
}

// Calls `fn` on each live listener of the collider's object, in component order; one
// switched off by an earlier one in the same round is skipped.
template <class F>
void ToListeners(Collider2D& collider, F&& fn) {
    FindListeners(collider);
    const auto& listed = collider.Link().listeners;
    if (listed.empty()) return;
    // A copy: a call-in may change the object's components.
    const std::vector<ColliderLink::Listener> listeners = listed;
    for (const auto& entry : listeners) {
        if (entry.component->IsLive()) fn(*entry.listener);
    }
}

void ReadIterations(const nlohmann::json& raw, const char* key, int& value) {
    if (!raw.contains(key)) return;
    const auto& v = raw[key];
    if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > 100) {
        Log::Line(std::string("project.json: /physics/") + key + ": expected a whole number from 1 to 100; using " +
                  std::to_string(value));
        return;
    }
    value = v.get<int>();
}
}  // namespace

// Reused between reshapes, so a pulsing shape allocates nothing.
struct PhysicsWorld::Scratch {
    std::vector<b2CircleShape> circles;
    std::vector<b2PolygonShape> polygons;
    std::vector<b2Shape::Type> kinds;
    std::vector<b2AABB> boxes;
    // The proxies of the shapes on dynamic bodies, while dynamicsKnown_.
    struct Dynamic {
        int32 proxyId;
        b2Body* body;
    };
    std::vector<Dynamic> dynamics;
};

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), scratch_(std::make_unique<Scratch>()) {
    const ProjectSettings& project = engine.Project();
    tracker_ = std::make_unique<ContactTracker>(project);
    world_ = std::make_unique<b2World>(B2(project.gravity));
    b2BodyDef markerDef;
    marker_ = world_->CreateBody(&markerDef);
    world_->SetContactListener(tracker_.get());
    world_->SetContactFilter(tracker_.get());
    step_ = project.fixedStep;
    const nlohmann::json& raw = project.Raw();
    if (raw.contains("physics")) {
        const auto& p = raw["physics"];
        if (!p.is_object()) {
            Log::Line("project.json: /physics: expected {\"velocityIterations\": N, \"positionIterations\": N}");
        } else {
            for (const auto& [key, value] : p.items()) {
                if (key != "velocityIterations" && key != "positionIterations" && key != "comment") {
                    Log::Line("project.json: /physics/" + key + ": unknown setting, ignored");
                }
            }
            ReadIterations(p, "velocityIterations", velocityIterations_);
            ReadIterations(p, "positionIterations", positionIterations_);
        }
    }
}

PhysicsWorld::~PhysicsWorld() {
    for (auto& c : colliders_) {
        ColliderLink& l = c->Link();
        l.fixtures.clear();
        l.body = nullptr;
        l.rigidBody = nullptr;
        l.world = nullptr;
        l.registered = false;
        l.built = false;
    }
    for (auto& b : bodies_) {
        BodyLink& l = b->Link();
        l.body = nullptr;
        l.world = nullptr;
        l.registered = false;
    }
    world_.reset();
}

PhysicsWorld* PhysicsWorld::Of(Engine& engine) { return engine.GetSystem<PhysicsWorld>(); }

Vec2 PhysicsWorld::Gravity() const { return V2(world_->GetGravity()); }
void PhysicsWorld::SetGravity(Vec2 gravity) { world_->SetGravity(B2(gravity)); }
int PhysicsWorld::BodyCount() const { return world_->GetBodyCount() - 1; }  // not the marker

// ---- registration -------------------------------------------------------------

void PhysicsWorld::Add(RigidBody2D& body) {
    BodyLink& l = body.Link();
    l.world = this;
    l.wants = true;
    if (!l.registered) {
        l.registered = true;
        bodies_.push_back(std::static_pointer_cast<RigidBody2D>(body.shared_from_this()));
    }
    if (body.IsDestroyed() || body.Object().IsDestroyed()) lookForDoomed_ = true;
    structureDirty_ = true;
}

void PhysicsWorld::Remove(RigidBody2D& body, bool destroyed) {
    body.Link().wants = false;
    structureDirty_ = true;
    // A destroyed component's object is freed at once afterwards: settle it now.
    if (destroyed) Flush();
}

void PhysicsWorld::Add(Collider2D& collider) {
    ColliderLink& l = collider.Link();
    l.world = this;
    l.wants = true;
    if (l.seq == 0) l.seq = nextSeq_++;
    if (!l.registered) {
        l.registered = true;
        colliders_.push_back(Share(collider));
        FindListeners(collider);
    }
    if (collider.IsDestroyed() || collider.Object().IsDestroyed()) lookForDoomed_ = true;
    structureDirty_ = true;
}

void PhysicsWorld::Remove(Collider2D& collider, bool destroyed) {
    collider.Link().wants = false;
    structureDirty_ = true;
    if (destroyed) Flush();
}

// Only something marked since the last look, or a doomed one that came back, can be new.
void PhysicsWorld::MarkDoomed() {
    const uint64_t marks = engine_.DestroyMarks();
    if (marks == destroyMarksSeen_ && !lookForDoomed_) return;
    destroyMarksSeen_ = marks;
    lookForDoomed_ = false;
    for (auto& c : colliders_) {
        ColliderLink& l = c->Link();
        if (l.wants && (c->IsDestroyed() || c->Object().IsDestroyed())) {
            l.wants = false;
            structureDirty_ = true;
        }
    }
    for (auto& b : bodies_) {
        BodyLink& l = b->Link();
        if (l.wants && (b->IsDestroyed() || b->Object().IsDestroyed())) {
            l.wants = false;
            structureDirty_ = true;
        }
    }
}

// ---- structure ------------------------------------------------------------------

void PhysicsWorld::Flush() {
    if (!structureDirty_ || world_->IsLocked()) return;
    structureDirty_ = false;
    for (auto& c : colliders_) {
        if (!c->Link().wants) {
            EndPairsOf(*c);
            Unbuild(*c);
        }
    }
    bool bodiesChanged = false;
    for (auto& b : bodies_) {
        if (!b->Link().wants && b->Link().body) {
            DestroyBody(*b);
            bodiesChanged = true;
        }
    }
    std::erase_if(colliders_, [](const std::shared_ptr<Collider2D>& c) {
        ColliderLink& l = c->Link();
        if (l.wants) return false;
        l.registered = false;
        return true;
    });
    std::erase_if(bodies_, [](const std::shared_ptr<RigidBody2D>& b) {
        BodyLink& l = b->Link();
        if (l.wants) return false;
        l.registered = false;
        return true;
    });
    for (auto& b : bodies_) {
        if (!b->Link().body) {
            CreateBody(*b);
            bodiesChanged = true;
        }
    }
    for (auto& c : colliders_) {
        ColliderLink& l = c->Link();
        if (l.built && !bodiesChanged) continue;
        RigidBody2D* body = BodyFor(*c);
        if (!l.built || body != l.rigidBody) Build(*c, body);
    }
    for (auto& b : bodies_) {
        if (b->Link().massDirty) ApplyMass(*b);
    }
}

RigidBody2D* PhysicsWorld::BodyFor(Collider2D& collider) const {
    for (GameObject* o = &collider.Object(); o; o = o->Parent()) {
        for (RigidBody2D* b : o->GetComponents<RigidBody2D>()) {
            const BodyLink& l = b->Link();
            if (l.wants && l.body && l.world == this) return b;
        }
    }
    return nullptr;
}

void PhysicsWorld::CreateBody(RigidBody2D& body) {
    BodyLink& l = body.Link();
    GameObject& o = body.Object();
    Vec2 p = o.Position().xy();
    float r = o.Rotation();
    if (!Finite(p)) p = {};
    if (!std::isfinite(r)) r = 0;
    b2BodyDef def;
    def.type = TypeOf(body.bodyType);
    def.position = B2(p);
    def.angle = r * kRadPerDeg;
    def.linearVelocity = B2(l.pendingVelocity);
    def.angularVelocity = l.pendingAngularVelocity * kRadPerDeg;
    def.gravityScale = body.gravityScale;
    def.fixedRotation = body.fixedRotation;
    def.bullet = body.bullet;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&body);
    l.body = world_->CreateBody(&def);
    l.pendingVelocity = {};
    l.pendingAngularVelocity = 0;
    l.syncedPosition = p;
    l.syncedRotation = r;
    l.awakeAtWriteBack = true;
    l.changes = BodyLink::kAll;
    ApplyBodySettings(body);
    l.massDirty = true;
}

void PhysicsWorld::DestroyBody(RigidBody2D& body) {
    BodyLink& l = body.Link();
    for (auto& c : colliders_) {
        if (c->Link().rigidBody == &body) Unbuild(*c);  // they find a new body later in this flush
    }
    world_->DestroyBody(l.body);
    dynamicsKnown_ = false;
    // A body that comes back starts at rest.
    l.body = nullptr;
    l.movePosition.reset();
    l.moveRotation.reset();
    l.moving = false;
    *l.dumpedVelocity = {};
}

// Takes over the settings marked changed, in a fixed order (the type first: it resets
// what Box2D derives from it).
void PhysicsWorld::ApplyBodySettings(RigidBody2D& body) {
    BodyLink& l = body.Link();
    const ChangeBits changes = l.changes;
    l.changes = 0;
    b2Body* b = l.body;
    if (changes & BodyLink::kType) {
        b2BodyType type = TypeOf(body.bodyType);
        if (b->GetType() != type) {
            b->SetType(type);  // ends its contacts; its shapes look for pairs again
            l.massDirty = true;
            dynamicsKnown_ = false;
        }
    }
    if ((changes & BodyLink::kGravity) && b->GetGravityScale() != body.gravityScale) {
        b->SetGravityScale(body.gravityScale);
    }
    if (changes & BodyLink::kDrag) {
        b->SetLinearDamping(Box2DDamping(body.linearDrag, step_));
        b->SetAngularDamping(Box2DDamping(body.angularDrag, step_));
    }
    if ((changes & BodyLink::kRotation) && b->IsFixedRotation() != body.fixedRotation) {
        b->SetFixedRotation(body.fixedRotation);  // resets Box2D's mass: ours goes back on below
        l.massDirty = true;
    }
    if ((changes & BodyLink::kBullet) && b->IsBullet() != body.bullet) b->SetBullet(body.bullet);
    if (changes & BodyLink::kMass) l.massDirty = true;
}

// The mass is the field's; the solid shapes give the centre and, scaled to that mass,
// the inertia. Fixtures carry no density of their own, so triggers weigh nothing.
void PhysicsWorld::ApplyMass(RigidBody2D& body) {
    BodyLink& l = body.Link();
    l.massDirty = false;
    l.changes &= static_cast<ChangeBits>(~BodyLink::kMass);
    b2Body* b = l.body;
    if (!b || b->GetType() != b2_dynamicBody) return;
    float total = 0, inertia = 0;
    b2Vec2 moment(0, 0);
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        if (f->IsSensor()) continue;
        b2MassData md;
        f->GetShape()->ComputeMass(&md, 1.0f);
        total += md.mass;
        moment += md.mass * md.center;
        inertia += md.I;
    }
    b2MassData data;
    data.mass = std::max(body.mass.Get(), 1e-6f);
    if (total > 0) {
        data.center = (1.0f / total) * moment;
        data.I = inertia * (data.mass / total);
    } else {
        data.center.SetZero();
        data.I = 0;
    }
    b->SetMassData(&data);
}

void PhysicsWorld::Build(Collider2D& c, RigidBody2D* rigidBody) {
    Unbuild(c);
    ColliderLink& l = c.Link();
    GameObject& o = c.Object();
    const GameObject* bodyObject = &o;
    b2Body* body = nullptr;
    if (rigidBody) {
        body = rigidBody->Link().body;
        bodyObject = &rigidBody->Object();
        rigidBody->Link().massDirty = true;
    } else {
        b2BodyDef def;
        def.type = b2_staticBody;
        l.ownPosition = o.Position().xy();
        l.ownRotation = o.Rotation();
        if (!Finite(l.ownPosition)) l.ownPosition = {};
        if (!std::isfinite(l.ownRotation)) l.ownRotation = 0;
        def.position = B2(l.ownPosition);
        def.angle = l.ownRotation * kRadPerDeg;
        body = world_->CreateBody(&def);
        l.ownBody = true;
    }
    l.body = body;
    l.rigidBody = rigidBody;
    l.layer = o.Layer();
    l.builtParent = o.Parent();
    l.builtFrame = FrameFor(o, *bodyObject);
    NoteFramed(c, *bodyObject);
    l.changes = 0;
    b2FixtureDef def;
    def.friction = std::max(c.friction.Get(), 0.0f);
    def.restitution = std::max(c.bounciness.Get(), 0.0f);
    def.density = 0;
    def.isSensor = c.isTrigger;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    auto add = [&](const b2Shape& shape) {
        def.shape = &shape;
        l.fixtures.push_back(body->CreateFixture(&def));
    };
    FixtureSink sink(add);
    c.BuildShape(l.builtFrame, sink);
    l.built = true;
    l.placed = false;
    if (!l.fixtures.empty()) dynamicsKnown_ = false;
    // New shapes may overlap sleeping bodies, which Box2D would otherwise not check.
    if (!l.fixtures.empty()) {
        body->SetAwake(true);
        WakeOverlapping(body);
    }
}

// A collider whose size or placement on its body changed (a coin that pulses, a touch
// area that follows the zoom) keeps its fixtures when it still makes the same circles
// and polygons: their geometry is replaced in place. Rebuilding would cost the
// fixtures, their broad-phase entries and their contacts every frame.
bool PhysicsWorld::Reshape(Collider2D& c, const ShapeFrame& frame) {
    ColliderLink& l = c.Link();
    if (!l.body || l.fixtures.empty() || l.fixtures.front()->IsSensor() != c.isTrigger.Get()) return false;
    Scratch& t = *scratch_;
    t.circles.clear();
    t.polygons.clear();
    t.kinds.clear();
    bool simple = true;
    auto add = [&](const b2Shape& shape) {
        t.kinds.push_back(shape.GetType());
        if (shape.GetType() == b2Shape::e_circle) {
            t.circles.push_back(static_cast<const b2CircleShape&>(shape));
        } else if (shape.GetType() == b2Shape::e_polygon) {
            t.polygons.push_back(static_cast<const b2PolygonShape&>(shape));
        } else {
            simple = false;  // chains and lines are rebuilt
        }
    };
    FixtureSink sink(add);
    c.BuildShape(frame, sink);
    if (!simple || t.kinds.size() != l.fixtures.size()) return false;
    for (size_t i = 0; i < t.kinds.size(); ++i) {
        if (l.fixtures[i]->GetType() != t.kinds[i]) return false;
    }
    size_t nextCircle = 0, nextPolygon = 0;
    for (b2Fixture* f : l.fixtures) {
        if (f->GetType() == b2Shape::e_circle) {
            *static_cast<b2CircleShape*>(f->GetShape()) = t.circles[nextCircle++];
        } else {
            *static_cast<b2PolygonShape*>(f->GetShape()) = t.polygons[nextPolygon++];
        }
    }
    l.builtFrame = frame;
    NoteFramed(c, l.rigidBody ? l.rigidBody->Object() : c.Object());
    l.placed = false;
    l.changes &= static_cast<ChangeBits>(~ColliderLink::kShape);
    std::vector<b2AABB>& boxes = scratch_->boxes;
    boxes.clear();
    AddBoxesOf(l.body, boxes);
    if (l.ownBody && FitsItsBoxes(l.body, boxes)) {
        // Setting a static body where it stands changes nothing while every new box still
        // fits the broad phase's fattened one, but for Box2D looking for new contacts at
        // the next step: the marker asks for that.
        marker_->SetTransform(b2Vec2(0, 0), 0);
    } else {
        // Puts the fixtures' new boxes into the broad phase.
        l.body->SetTransform(l.body->GetPosition(), l.body->GetAngle());
    }
    if (!c.isTrigger && l.rigidBody) l.rigidBody->Link().massDirty = true;
    // What it grew over or shrank away from must notice, asleep or not (triggers too).
    if (l.body->GetType() != b2_staticBody) l.body->SetAwake(true);
    WakeAround(l.body, boxes);  // the boxes are where the body stands: it did not move
    return true;
}

// Whether moving the body where it stands would leave the broad phase as it is: Box2D
// moves a proxy when its shape's box leaves the fattened one, or when the fattened one
// has grown far larger than the shape (checked here with room to spare, so a case on
// the edge takes the real move).
bool PhysicsWorld::FitsItsBoxes(b2Body* body, const std::vector<b2AABB>& boxes) const {
    constexpr float kRoom = 1e-3f;
    const b2BroadPhase& broadPhase = world_->GetContactManager().m_broadPhase;
    const b2Vec2 r(b2_aabbExtension, b2_aabbExtension);
    size_t k = 0;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i) {
            const b2AABB& box = boxes[k++];
            const b2AABB& fat = broadPhase.GetFatAABB(ProxyOf(f, i).proxyId);
            b2AABB huge;
            huge.lowerBound = box.lowerBound - r - 4.0f * r;
            huge.upperBound = box.upperBound + r + 4.0f * r;
            if (!WellInside(box, fat, kRoom) || !WellInside(fat, huge, kRoom)) return false;
        }
    }
    return true;
}

void PhysicsWorld::Unbuild(Collider2D& c) {
    ColliderLink& l = c.Link();
    if (l.body) {
        // What rested on these shapes must notice that they are gone.
        WakeOverlapping(l.body);
        // Box2D reports the end of every touching contact here; the pair table keeps
        // count, so a rebuilt shape that still touches does not begin again.
        for (b2Fixture* f : l.fixtures) l.body->DestroyFixture(f);
        if (l.ownBody) {
            world_->DestroyBody(l.body);
        } else if (l.rigidBody) {
            l.rigidBody->Link().massDirty = true;
        }
    }
    if (!l.fixtures.empty()) dynamicsKnown_ = false;
    l.fixtures.clear();
    l.body = nullptr;
    l.rigidBody = nullptr;
    l.ownBody = false;
    l.built = false;
    l.framed = false;
    l.placed = false;
}

void PhysicsWorld::EndPairsOf(Collider2D& collider) {
    auto& pairs = tracker_->Pairs();
    for (auto it = pairs.begin(); it != pairs.end();) {
        ContactPair& p = it->second;
        if (p.a != &collider && p.b != &collider) {
            ++it;
            continue;
        }
        if (p.active && p.trigger) {
            PhysicsEvent e;
            e.kind = PhysicsEvent::Kind::TriggerEnd;
            e.a = Share(*p.a);
            e.b = Share(*p.b);
            e.objectA = p.a->Object().shared_from_this();
            e.objectB = p.b->Object().shared_from_this();
            e.frame = engine_.Time().frameCount;
            pendingEnds_.push_back(std::move(e));
        }
        it = pairs.erase(it);
    }
}

// ---- placement ------------------------------------------------------------------

void PhysicsWorld::Sync() {
    Stopwatch own(timing_ ? &timing_->ownSeconds : nullptr);
    Prepare();
}

void PhysicsWorld::Prepare() {
    if (world_->IsLocked()) return;
    MarkDoomed();
    Flush();
    SyncPlacements();
}

void PhysicsWorld::SyncPlacements() {
    for (auto& cp : colliders_) {
        Collider2D& c = *cp;
        ColliderLink& l = c.Link();
        if (!l.built) continue;
        GameObject& o = c.Object();
        if (o.Parent() != l.builtParent) {
            Build(c, BodyFor(c));
            continue;
        }
        if (o.Layer() != l.layer) {
            l.layer = o.Layer();
            for (b2Fixture* f : l.fixtures) f->Refilter();
        }
        if (l.changes & ColliderLink::kMaterial) {
            for (b2Fixture* f : l.fixtures) {
                f->SetFriction(std::max(c.friction.Get(), 0.0f));
                f->SetRestitution(std::max(c.bounciness.Get(), 0.0f));
            }
            l.changes &= static_cast<ChangeBits>(~ColliderLink::kMaterial);
        }
        const bool reshape = l.changes & ColliderLink::kShape;
        if (!reshape && l.placed && StillSame(l.placedFrom, o)) continue;
        const GameObject& bodyObject = l.rigidBody ? l.rigidBody->Object() : o;
        if (reshape || !l.framed || !StillSame(l.framedFrom, o)) {
            const ShapeFrame frame = FrameFor(o, bodyObject);
            if (reshape || frame != l.builtFrame) {
                if (!Reshape(c, frame)) Build(c, l.rigidBody);
                continue;
            }
            NoteFramed(c, bodyObject);
        }
        if (l.ownBody) {
            Vec2 p = o.Position().xy();
            float r = o.Rotation();
            if (p != l.ownPosition || r != l.ownRotation) {
                if (!Finite(p) || !std::isfinite(r)) continue;
                MoveStatic(l.body, p, r * kRadPerDeg);
                l.ownPosition = p;
                l.ownRotation = r;
            }
        }
        // A body of its own follows the whole placement; shapes on a rigid body their frame.
        Remember(l.placedFrom, o, &bodyObject, l.ownBody);
        l.placed = true;
    }
    for (auto& bp : bodies_) {
        RigidBody2D& b = *bp;
        BodyLink& l = b.Link();
        if (!l.body) continue;
        if (l.changes) ApplyBodySettings(b);
        GameObject& o = b.Object();
        Vec2 p = o.Position().xy();
        float r = o.Rotation();
        if ((p != l.syncedPosition || r != l.syncedRotation) && Finite(p) && std::isfinite(r)) {
            // Game code moved the object: the body jumps there (never to a NaN).
            if (l.body->GetType() == b2_staticBody) {
                MoveStatic(l.body, p, r * kRadPerDeg);
            } else {
                l.body->SetTransform(B2(p), r * kRadPerDeg);
                l.body->SetAwake(true);
            }
            l.syncedPosition = p;
            l.syncedRotation = r;
        }
        if (l.massDirty) ApplyMass(b);
    }
}

// builtFrame is what the objects now say: noted, so the next sync needs not work it out
// again while they say the same (a frame that is not a number never equals itself, so
// it is worked out again every time, as before).
void PhysicsWorld::NoteFramed(Collider2D& c, const GameObject& bodyObject) {
    ColliderLink& l = c.Link();
    l.framed = l.builtFrame == l.builtFrame;
    if (l.framed) Remember(l.framedFrom, c.Object(), &bodyObject, false);
}

// Box2D keeps contacts between sleeping and static bodies as they were: a static body
// that moves must wake what it touched and what it touches now.
void PhysicsWorld::WakeOverlapping(b2Body* body) {
    std::vector<b2AABB>& boxes = scratch_->boxes;
    boxes.clear();
    AddBoxesOf(body, boxes);
    WakeAround(body, boxes);
}

// A static body set somewhere else, waking what it leaves and what it reaches (the same
// as before the move and after it: a move changes no other body's box).
void PhysicsWorld::MoveStatic(b2Body* body, Vec2 position, float radians) {
    std::vector<b2AABB>& boxes = scratch_->boxes;
    boxes.clear();
    AddBoxesOf(body, boxes);
    body->SetTransform(B2(position), radians);
    AddBoxesOf(body, boxes);
    WakeAround(body, boxes);
}

void PhysicsWorld::AddBoxesOf(const b2Body* body, std::vector<b2AABB>& boxes) {
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i) {
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, body->GetTransform(), i);
            boxes.push_back(box);
        }
    }
}

// Wakes what the body touches and every dynamic body with a fattened box that meets one
// of `boxes`. With few dynamic shapes their boxes are tested one by one, as the broad
// phase's tree would at its leaves; with many the tree is asked.
void PhysicsWorld::WakeAround(b2Body* body, const std::vector<b2AABB>& boxes) {
    for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) e->other->SetAwake(true);
    constexpr size_t kFewDynamicShapes = 32;
    if (!dynamicsKnown_) LearnDynamics();
    if (scratch_->dynamics.size() > kFewDynamicShapes) {
        struct Waker : b2QueryCallback {
            bool ReportFixture(b2Fixture* f) override {
                if (f->GetBody()->GetType() == b2_dynamicBody) f->GetBody()->SetAwake(true);
                return true;
            }
        } waker;
        for (const b2AABB& box : boxes) world_->QueryAABB(&waker, box);
        return;
    }
    const b2BroadPhase& broadPhase = world_->GetContactManager().m_broadPhase;
    for (const b2AABB& box : boxes) {
        for (const Scratch::Dynamic& d : scratch_->dynamics) {
            if (b2TestOverlap(broadPhase.GetFatAABB(d.proxyId), box)) d.body->SetAwake(true);
        }
    }
}

// The broad-phase proxies of every shape on a dynamic body.
void PhysicsWorld::LearnDynamics() {
    std::vector<Scratch::Dynamic>& dynamics = scratch_->dynamics;
    dynamics.clear();
    for (auto& bp : bodies_) {
        b2Body* b = bp->Link().body;
        if (!b || b->GetType() != b2_dynamicBody) continue;
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i) dynamics.push_back({ProxyOf(f, i).proxyId, b});
        }
    }
    dynamicsKnown_ = true;
}

// Box2D's touching flags describe the placement before the step's move, so a ball
// just launched off the ground would still count as touching: each contact is
// evaluated again at the placement the step ended in.
void PhysicsWorld::ApplyRollingResistance(float step) {
    const b2Vec2 g = world_->GetGravity();
    for (auto& bp : bodies_) {
        RigidBody2D& rb = *bp;
        b2Body* body = rb.Link().body;
        const float r = rb.rollingResistance;
        if (!body || !(r > 0) || body->GetType() != b2_dynamicBody || !body->IsAwake()) continue;
        // The resistance grows with the load the surface carries: full on flat ground, less on
        // a slope, none against a wall or a ceiling (a ball falling down a shaft that grazes its
        // wall falls freely). Without gravity every contact counts fully.
        const b2Vec2 pull = body->GetGravityScale() * g;
        const float pullLength = pull.Length();
        const bool weightless = !(pullLength > 0);
        float bestLoad = 0;
        b2Vec2 bestNormal(0, 0), bestPoint(0, 0);
        b2Body* bestOther = nullptr;
        for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) {
            b2Contact* c = e->contact;
            b2Fixture* fa = c->GetFixtureA();
            b2Fixture* fb = c->GetFixtureB();
            if (fa->IsSensor() || fb->IsSensor() || !c->IsEnabled()) continue;
            const b2Transform& xa = fa->GetBody()->GetTransform();
            const b2Transform& xb = fb->GetBody()->GetTransform();
            b2Manifold m;
            c->Evaluate(&m, xa, xb);
            if (m.pointCount == 0) continue;
            b2WorldManifold wm;
            wm.Initialize(&m, xa, fa->GetShape()->m_radius, xb, fb->GetShape()->m_radius);
            // The normal points from A to B; turn it to point from the surface to this body.
            const b2Vec2 n = fa->GetBody() == body ? -wm.normal : wm.normal;
            const float load = weightless ? 1.0f : std::max(0.0f, -b2Dot(n, pull) / pullLength);
            if (load > bestLoad) {
                bestLoad = load;
                bestNormal = n;
                bestPoint = wm.points[0];
                bestOther = e->other;
            }
        }
        if (!bestOther) continue;
        // The resistance is the body's, not the pair's: the contact that carries most of it.
        const b2Vec2 v = body->GetLinearVelocity();
        const b2Vec2 rel = v - bestOther->GetLinearVelocityFromWorldPoint(bestPoint);
        const b2Vec2 along = rel - b2Dot(rel, bestNormal) * bestNormal;
        const float s = along.Length();
        const float k = step * r * bestLoad;
        const float left = std::max(0.0f, s - k * (s + kRollingCreep));
        const float f = s > 1e-6f ? left / s : std::max(0.0f, 1 - k);
        body->SetLinearVelocity(v - (1 - f) * along);
        body->SetAngularVelocity(body->GetAngularVelocity() * f);
    }
}

void PhysicsWorld::WriteBack() {
    for (auto& bp : bodies_) {
        RigidBody2D& b = *bp;
        BodyLink& l = b.Link();
        b2Body* body = l.body;
        if (!body || body->GetType() == b2_staticBody) continue;
        if (l.moving) {
            body->SetTransform(B2(l.moveTarget), l.moveTargetAngle);
            body->SetLinearVelocity(B2(l.savedVelocity));
            body->SetAngularVelocity(l.savedAngularVelocity);
            l.moving = false;
        } else if (!body->IsAwake() && !l.awakeAtWriteBack) {
            continue;
        }
        // A body that fell asleep in this step still moved in it.
        l.awakeAtWriteBack = body->IsAwake();
        GameObject& o = b.Object();
        b2Vec2 p = body->GetPosition();
        o.SetPosition({p.x, p.y, o.Position().z});
        o.SetRotation(body->GetAngle() * kDegPerRad);
        // What the object reads back, so a later difference means game code moved it.
        l.syncedPosition = o.Position().xy();
        l.syncedRotation = o.Rotation();
        *l.dumpedVelocity = V2(body->GetLinearVelocity());
    }
}

// ---- the step -----------------------------------------------------------------

void PhysicsWorld::OnPhysicsStep(Engine&, float step) {
    std::vector<PhysicsEvent> events;
    {
        Stopwatch own(timing_ ? &timing_->ownSeconds : nullptr);
        StepWorld(step, events);
    }
    delivering_ = true;
    Deliver(events);
    delivering_ = false;
    DeliverPendingEnds();
}

// The step up to its call-ins: changes taken over, Box2D's step, placements written back.
void PhysicsWorld::StepWorld(float step, std::vector<PhysicsEvent>& events) {
    if (step != step_) {
        // Drag per step depends on the step's length.
        for (auto& b : bodies_) b->Link().changes |= BodyLink::kDrag;
        step_ = step;
    }
    MarkDoomed();
    Flush();
    SyncPlacements();
    for (auto& bp : bodies_) {
        BodyLink& l = bp->Link();
        if (!l.body || (!l.movePosition && !l.moveRotation)) continue;
        b2Body* body = l.body;
        l.savedVelocity = V2(body->GetLinearVelocity());
        l.savedAngularVelocity = body->GetAngularVelocity();
        l.moveTarget = l.movePosition ? *l.movePosition : V2(body->GetPosition());
        l.moveTargetAngle = l.moveRotation ? *l.moveRotation * kRadPerDeg : body->GetAngle();
        body->SetLinearVelocity(B2((l.moveTarget - V2(body->GetPosition())) / step));
        body->SetAngularVelocity((l.moveTargetAngle - body->GetAngle()) / step);
        body->SetAwake(true);
        l.movePosition.reset();
        l.moveRotation.reset();
        l.moving = true;
    }

    {
        Stopwatch box2d(timing_ ? &timing_->box2dStepSeconds : nullptr);
        world_->Step(step, velocityIterations_, positionIterations_);
    }
    if (timing_) ++timing_->steps;
    ApplyRollingResistance(step);
    WriteBack();
    CollectStepEvents(events);
}

void PhysicsWorld::OnFrameLate(Engine&) {
    // Objects destroyed this frame are freed next: their ends go out while both
    // sides can still be read.
    MarkDoomed();
    DeliverPendingEnds();
}

void PhysicsWorld::CollectStepEvents(std::vector<PhysicsEvent>& out) {
    std::vector<PhysicsEvent> triggerBegins, stays;
    const long frame = engine_.Time().frameCount;
    auto make = [&](PhysicsEvent::Kind kind, const ContactPair& p) {
        PhysicsEvent e;
        e.kind = kind;
        e.a = Share(*p.a);
        e.b = Share(*p.b);
        e.objectA = p.a->Object().shared_from_this();
        e.objectB = p.b->Object().shared_from_this();
        e.point = p.point;
        e.normal = p.normal;
        e.relativeVelocity = p.relativeVelocity;
        e.frame = frame;
        return e;
    };
    auto& pairs = tracker_->Pairs();
    for (auto it = pairs.begin(); it != pairs.end();) {
        ContactPair& p = it->second;
        const bool touching = p.touching > 0;
        if (!p.active) {
            if (!touching) {
                it = pairs.erase(it);
                continue;
            }
            p.active = true;
            if (p.trigger) {
                triggerBegins.push_back(make(PhysicsEvent::Kind::TriggerBegin, p));
            } else {
                out.push_back(make(PhysicsEvent::Kind::ContactBegin, p));
            }
        } else if (!touching) {
            if (p.trigger) pendingEnds_.push_back(make(PhysicsEvent::Kind::TriggerEnd, p));
            it = pairs.erase(it);
            continue;
        } else if (p.trigger) {
            stays.push_back(make(PhysicsEvent::Kind::TriggerStay, p));
        }
        p.haveBegin = false;
        ++it;
    }
    for (auto& e : triggerBegins) out.push_back(std::move(e));
    for (auto& e : stays) out.push_back(std::move(e));
}

void PhysicsWorld::Deliver(std::vector<PhysicsEvent>& events) {
    const long frame = engine_.Time().frameCount;
    for (PhysicsEvent& e : events) {
        // An object destroyed in an earlier frame is already freed with its parents.
        if (e.frame != frame && (e.objectA->IsDestroyed() || e.objectB->IsDestroyed())) continue;
        Collider2D& a = *e.a;
        Collider2D& b = *e.b;
        switch (e.kind) {
            case PhysicsEvent::Kind::ContactBegin: {
                const float speed = e.relativeVelocity.Length();
                Contact2D forA{&a, &b, e.objectB.get(), e.point, e.normal, e.relativeVelocity, speed};
                Contact2D forB{&b, &a, e.objectA.get(), e.point, -e.normal, -e.relativeVelocity, speed};
                ToListeners(a, [&](ContactListener& c) { c.OnContactBegin(forA); });
                ToListeners(b, [&](ContactListener& c) { c.OnContactBegin(forB); });
                break;
            }
            case PhysicsEvent::Kind::TriggerBegin:
                ToListeners(a, [&](ContactListener& c) { c.OnTriggerBegin(b); });
                ToListeners(b, [&](ContactListener& c) { c.OnTriggerBegin(a); });
                break;
            case PhysicsEvent::Kind::TriggerStay:
                // A collider switched off during this step's call-ins ends instead.
                if (!a.Link().wants || !b.Link().wants) break;
                ToListeners(a, [&](ContactListener& c) { c.OnTriggerStay(b); });
                ToListeners(b, [&](ContactListener& c) { c.OnTriggerStay(a); });
                break;
            case PhysicsEvent::Kind::TriggerEnd:
                ToListeners(a, [&](ContactListener& c) { c.OnTriggerEnd(b); });
                ToListeners(b, [&](ContactListener& c) { c.OnTriggerEnd(a); });
                break;
        }
    }
}

void PhysicsWorld::DeliverPendingEnds() {
    if (delivering_) return;  // the loop that is delivering picks them up
    delivering_ = true;
    for (int round = 0; round < 16; ++round) {
        MarkDoomed();
        Flush();
        if (pendingEnds_.empty()) break;
        std::vector<PhysicsEvent> batch;
        batch.swap(pendingEnds_);
        Deliver(batch);
    }
    delivering_ = false;
}

// ---- queries ----------------------------------------------------------------------

RaycastHit PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask) {
    RaycastHit hit;
    if (!Finite(origin) || !Finite(direction) || !(distance > 0)) return hit;
    Vec2 d = direction.Normalized();
    if (d.LengthSquared() == 0) return hit;
    distance = std::min(distance, 1e6f);
    Stopwatch own(timing_ ? &timing_->ownSeconds : nullptr);
    if (timing_) timing_->rays.push_back({origin, origin + d * distance, layerMask});
    Prepare();
    struct Callback : b2RayCastCallback {
        uint32_t mask;
        bool triggers;
        RaycastHit best;
        float bestFraction = 2;
        float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
            Collider2D* c = ContactTracker::ColliderOf(f);
            if (!c) return -1;
            if (f->IsSensor() && !triggers) return -1;
            const int layer = c->Link().layer;
            if (layer < 0 || layer >= 32 || !((mask >> layer) & 1u)) return -1;
            // Ties go to the collider registered first, so the answer does not
            // depend on the order Box2D visits its tree in.
            if (fraction < bestFraction || (fraction == bestFraction && c->Link().seq < best.collider->Link().seq)) {
                bestFraction = fraction;
                best.collider = c;
                best.point = V2(point);
                best.normal = V2(normal);
                best.fraction = fraction;
            }
            return fraction;
        }
    } cb;
    cb.mask = layerMask;
    cb.triggers = engine_.Project().raycastsHitTriggers;
    world_->RayCast(&cb, B2(origin), B2(origin + d * distance));
    if (cb.best.collider) {
        hit = cb.best;
        hit.distance = hit.fraction * distance;
    }
    return hit;
}

std::vector<Collider2D*> PhysicsWorld::OverlapPoint(Vec2 point, uint32_t layerMask, bool includeTriggers) {
    std::vector<Collider2D*> out;
    if (!Finite(point)) return out;
    Stopwatch own(timing_ ? &timing_->ownSeconds : nullptr);
    Prepare();
    struct Query : b2QueryCallback {
        b2Vec2 p;
        std::vector<Collider2D*>* out;
        uint32_t mask;
        bool triggers;
        bool ReportFixture(b2Fixture* f) override {
            Collider2D* c = ContactTracker::ColliderOf(f);
            if (!c || (f->IsSensor() && !triggers)) return true;
            const int layer = c->Link().layer;
            if (layer < 0 || layer >= 32 || !((mask >> layer) & 1u)) return true;
            if (std::find(out->begin(), out->end(), c) != out->end()) return true;
            if (f->TestPoint(p)) out->push_back(c);
            return true;
        }
    } q;
    q.p = B2(point);
    q.out = &out;
    q.mask = layerMask;
    q.triggers = includeTriggers;
    b2AABB box;
    box.lowerBound = q.p - b2Vec2(1e-4f, 1e-4f);
    box.upperBound = q.p + b2Vec2(1e-4f, 1e-4f);
    world_->QueryAABB(&q, box);
    std::sort(out.begin(), out.end(), [](const Collider2D* x, const Collider2D* y) { return x->Link().seq < y->Link().seq; });
    return out;
}

}  // namespace fb
