// A real level's physics inside its real frames: the game runs headless with the ball
// thrown again every 80 frames (bench/support/ThrownBallLevel), and PhysicsWorld adds up
// the time of its own work (steps without the call-ins they deliver, syncs, queries).
// Beside it, a bare b2World copied from the level's at the start gets, every frame, the
// Box2D calls that keep it the level's world: static and kinematic bodies set where the
// level's stand, shapes given the level's geometry, bodies made and dropped as the level
// made and dropped them, the ball thrown when it was, the level's rays cast, as many
// steps, and the begins and ends of its triggers counted. What those calls are is worked
// out from the level's world outside the timed part.
//
// Reported per frame: "ours" (the benchmark's time, manual), "box2d_step" (Box2D's steps
// inside ours), "bare" (the bare world's same work), and ours over each.

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/support/ThrownBallLevel.h"
#include "game/ball/Ball.h"
#include "game/level/MainManager.h"
#include "platform/core/Engine.h"
#include "platform/core/ProjectSettings.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody2D.h"

namespace {

using Clock = std::chrono::steady_clock;

// Box2D 2.4 reads user data only through a non-const call.
uintptr_t UserData(const b2Fixture* f) { return const_cast<b2Fixture*>(f)->GetUserData().pointer; }

// Reads a fixture of the level's world, whose user data is a pointer to its collider. Fixtures of
// the bare world carry a number there instead and must go through BareRules::Layer. A fixture
// without a collider gives -1.
int LayerOf(const b2Fixture* f) {
    const auto* c = reinterpret_cast<const fb::Collider2D*>(UserData(f));
    return c ? c->Link().layer : -1;
}

// The Box2D body of a rigid body: the world marks each with its component.
const b2Body* BodyOf(const b2World& world, const fb::RigidBody2D* body) {
    // A walk over every body, so it is called only for a frame that threw the ball, and outside
    // the timed part. Without a match the result is null, which Plan takes as no throw.
    for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
        if (const_cast<b2Body*>(b)->GetUserData().pointer == reinterpret_cast<uintptr_t>(body)) return b;
    }
    return nullptr;
}

bool SameShape(const b2Shape& a, const b2Shape& b) {
    // The comparisons are exact, with no tolerance: a copied shape holds the same floats until the
    // level changes its own, so a difference means a real reshaping.
    if (a.GetType() != b.GetType() || a.m_radius != b.m_radius) return false;
    if (a.GetType() == b2Shape::e_circle) {
        return static_cast<const b2CircleShape&>(a).m_p == static_cast<const b2CircleShape&>(b).m_p;
    }
    if (a.GetType() == b2Shape::e_polygon) {
        const auto& p = static_cast<const b2PolygonShape&>(a);
        const auto& q = static_cast<const b2PolygonShape&>(b);
        if (p.m_count != q.m_count) return false;
        for (int i = 0; i < p.m_count; ++i) {
            if (!(p.m_vertices[i] == q.m_vertices[i])) return false;
        }
    }
    return true;  // lines and chains are rebuilt, never reshaped
}

// Layers as the project says, triggers counted.
class BareRules : public b2ContactFilter, public b2ContactListener {
public:
    // The project is held by reference and must outlive the rules.
    explicit BareRules(const fb::ProjectSettings& project) : project_(project) {}
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        return project_.LayersCollide(Layer(a), Layer(b));
    }
    // The bool adds 0 or 1, so a contact between two sensors counts once. Begins and ends go into
    // the same total: a ball that enters and leaves one trigger adds 2.
    void BeginContact(b2Contact* c) override { triggers += c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor(); }
    void EndContact(b2Contact* c) override { triggers += c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor(); }
    // For fixtures of the bare world only, where Copy stored the layer plus one: layer 3 is stored
    // as 4 and read as 3, and a fixture with no collider is stored as 0 and read as -1.
    static int Layer(const b2Fixture* f) { return static_cast<int>(UserData(f)) - 1; }
    long triggers = 0;

private:
    const fb::ProjectSettings& project_;
};

// A second world that follows the level's, with each level body's address mapped to its copy. Each
// frame Plan compares the two worlds and only lists calls, then Apply makes them. The list points
// into the level's world, so Apply must run before the level moves on.
class BareCopy {
public:
    // The world keeps plain pointers to rules_, so a BareCopy has to stay where it was built.
    BareCopy(const b2World& level, const fb::ProjectSettings& project)
        : project_(project), world_(level.GetGravity()), rules_(project) {
        world_.SetContactFilter(&rules_);
        world_.SetContactListener(&rules_);
        // Oldest first, because Box2D puts a new body at the head of its list: made in this order,
        // the copies end up listed as the level lists its bodies.
        for (const b2Body* b : Oldest(level)) Copy(*b);
    }

    // Works out (untimed) the calls that make the bare world the level's again.
    void Plan(const b2World& level, const b2Body* thrownBall) {
        plan_.clear();
        seen_.clear();
        for (const b2Body* b : Oldest(level)) {
            seen_.push_back(b);
            // A body not met before, or one whose fixtures no longer pair up with its copy's, is
            // made afresh. No copy is noted with the call, since Apply looks up the old one
            // itself.
            auto it = copies_.find(b);
            if (it == copies_.end() || !SameFixtures(*b, *it->second)) {
                plan_.push_back({Call::Make, b, nullptr});
                continue;
            }
            b2Body* mine = it->second;
            // This has to come before the test for dynamic bodies below, which would skip the
            // ball.
            if (b == thrownBall) plan_.push_back({Call::Throw, b, mine});
            // Dynamic bodies are left to the bare world's own steps, so they may drift from the
            // level's. Correcting them every frame would add calls that are not part of the
            // simulation.
            if (b->GetType() == b2_dynamicBody) continue;
            bool reshaped = false;
            const b2Fixture* f = b->GetFixtureList();
            const b2Fixture* g = mine->GetFixtureList();
            // Walking both lists side by side is sound because SameFixtures has already found
            // equal counts and types in the same order.
            for (; f && g; f = f->GetNext(), g = g->GetNext()) reshaped = reshaped || !SameShape(*f->GetShape(), *g->GetShape());
            if (reshaped) plan_.push_back({Call::Reshape, b, mine});
            // A reshaped body is placed even if it did not move: Reshape only overwrites the
            // geometry, and it is SetTransform that refreshes the bounds Box2D finds contacts
            // with. Hence also the order, Reshape before Place.
            if (!(b->GetPosition() == mine->GetPosition()) || b->GetAngle() != mine->GetAngle() || reshaped) {
                plan_.push_back({Call::Place, b, mine});
            }
        }
        // Sorted by address for the binary search below. What is in copies_ but was not seen has
        // left the level.
        std::sort(seen_.begin(), seen_.end());
        for (const auto& [from, mine] : copies_) {
            // The level's body is already gone here, so `from` serves as a key only and must not
            // be dereferenced. The erasing waits for Apply, as this loop is still walking the map.
            if (!std::binary_search(seen_.begin(), seen_.end(), from)) plan_.push_back({Call::Drop, from, mine});
        }
    }

    // The calls, the rays and the steps: the timed part.
    void Apply(const std::vector<fb::PhysicsWorld::Timing::Ray>& rays, long steps) {
        for (const Planned& p : plan_) {
            switch (p.call) {
                case Call::Make:
                    // A remade body's old copy goes first: Copy overwrites the map's entry, and
                    // the old body would otherwise stay in the world with nothing pointing to it.
                    if (auto it = copies_.find(p.from); it != copies_.end()) {
                        world_.DestroyBody(it->second);
                        copies_.erase(it);
                    }
                    Copy(*p.from);
                    break;
                case Call::Drop:
                    world_.DestroyBody(p.mine);
                    copies_.erase(p.from);
                    break;
                case Call::Throw:
                    p.mine->SetTransform(p.from->GetPosition(), p.from->GetAngle());
                    p.mine->SetLinearVelocity(p.from->GetLinearVelocity());
                    p.mine->SetAngularVelocity(p.from->GetAngularVelocity());
                    // Setting a velocity wakes a body only if it is not zero, so a ball thrown
                    // from rest while asleep needs this.
                    p.mine->SetAwake(true);
                    break;
                case Call::Reshape: {
                    const b2Fixture* f = p.from->GetFixtureList();
                    b2Fixture* g = p.mine->GetFixtureList();
                    for (; f && g; f = f->GetNext(), g = g->GetNext()) {
                        // Circles and polygons keep their points inside the shape, so assigning
                        // one copies everything and shares nothing with the level.
                        if (f->GetType() == b2Shape::e_circle) {
                            *static_cast<b2CircleShape*>(g->GetShape()) = *static_cast<const b2CircleShape*>(f->GetShape());
                        } else if (f->GetType() == b2Shape::e_polygon) {
                            *static_cast<b2PolygonShape*>(g->GetShape()) = *static_cast<const b2PolygonShape*>(f->GetShape());
                        }
                    }
                    break;
                }
                case Call::Place:
                    p.mine->SetTransform(p.from->GetPosition(), p.from->GetAngle());
                    break;
            }
        }
        for (const auto& ray : rays) Cast(ray);
        // 8 velocity and 3 position iterations a step. A frame in which the level made no step
        // makes none here either.
        for (long i = 0; i < steps; ++i) world_.Step(project_.fixedStep, 8, 3);
    }

    long Triggers() const { return rules_.triggers; }

private:
    enum class Call { Make, Drop, Throw, Reshape, Place };
    struct Planned {
        Call call;
        const b2Body* from;
        b2Body* mine;
    };

    // Box2D lists bodies and fixtures newest first.
    static std::vector<const b2Body*> Oldest(const b2World& w) {
        std::vector<const b2Body*> out;
        for (const b2Body* b = w.GetBodyList(); b; b = b->GetNext()) out.push_back(b);
        std::reverse(out.begin(), out.end());
        return out;
    }

    // Pairs the fixtures by position, comparing kind and sensor flag. Both lists must run out
    // together: with 2 fixtures against 3, the loop stops with one left over and the answer is no.
    static bool SameFixtures(const b2Body& a, const b2Body& b) {
        const b2Fixture* f = a.GetFixtureList();
        const b2Fixture* g = b.GetFixtureList();
        for (; f && g; f = f->GetNext(), g = g->GetNext()) {
            if (f->GetType() != g->GetType() || f->IsSensor() != g->IsSensor()) return false;
        }
        return !f && !g && a.GetType() == b.GetType();
    }

    void Copy(const b2Body& b) {
        b2BodyDef def;
        def.type = b.GetType();
        def.position = b.GetPosition();
        def.angle = b.GetAngle();
        if (def.type != b2_staticBody) {
            def.linearVelocity = b.GetLinearVelocity();
            def.angularVelocity = b.GetAngularVelocity();
            def.linearDamping = b.GetLinearDamping();
            def.angularDamping = b.GetAngularDamping();
        }
        def.allowSleep = b.IsSleepingAllowed();
        // Sleep is carried over too, so that bodies at rest in the level do not start out as extra
        // work here.
        def.awake = b.IsAwake();
        def.fixedRotation = b.IsFixedRotation();
        def.bullet = b.IsBullet();
        def.gravityScale = b.GetGravityScale();
        b2Body* mine = world_.CreateBody(&def);
        std::vector<const b2Fixture*> fixtures;
        for (const b2Fixture* f = b.GetFixtureList(); f; f = f->GetNext()) fixtures.push_back(f);
        // CreateFixture also adds at the head, so going oldest first keeps both lists in the same
        // order, which the side by side walks in SameFixtures, Plan and Apply rely on.
        std::reverse(fixtures.begin(), fixtures.end());
        for (const b2Fixture* f : fixtures) {
            b2FixtureDef fd;
            // CreateFixture clones the shape, so the level's geometry is only borrowed for the
            // call.
            fd.shape = f->GetShape();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.density = f->GetDensity();
            fd.isSensor = f->IsSensor();
            fd.userData.pointer = static_cast<uintptr_t>(LayerOf(f) + 1);
            mine->CreateFixture(&fd);
        }
        b2MassData mass;
        b.GetMassData(&mass);
        // After the fixtures, since each one with a density makes Box2D work the mass out again
        // and would undo this.
        if (def.type == b2_dynamicBody) mine->SetMassData(&mass);
        copies_[&b] = mine;
    }

    void Cast(const fb::PhysicsWorld::Timing::Ray& ray) {
        struct Nearest : b2RayCastCallback {
            uint32_t mask = 0;
            bool triggers = false;
            // Fractions along the ray run from 0 to 1, so 2 stands for no hit.
            float best = 2;
            float ReportFixture(b2Fixture* f, const b2Vec2&, const b2Vec2&, float fraction) override {
                // Returning -1 makes Box2D pass over the fixture and go on with the ray at its
                // present length.
                if (f->IsSensor() && !triggers) return -1;
                const int layer = BareRules::Layer(f);
                // The range is tested first because a shift by a negative number or by 32 is
                // undefined. With a mask of 5 (binary 101), layers 0 and 2 are hit and layer 1 is
                // passed over.
                if (layer < 0 || layer >= 32 || !((mask >> layer) & 1u)) return -1;
                best = std::min(best, fraction);
                // Cuts the ray off at this hit, so only nearer fixtures are reported from here on:
                // a hit at 0.7 may be followed by one at 0.4, not by one at 0.9.
                return fraction;
            }
        } nearest;
        nearest.mask = ray.layerMask;
        nearest.triggers = project_.raycastsHitTriggers;
        world_.RayCast(&nearest, {ray.from.x, ray.from.y}, {ray.to.x, ray.to.y});
        hits_ += nearest.best <= 1;
    }

    const fb::ProjectSettings& project_;
    b2World world_;
    BareRules rules_;
    std::unordered_map<const b2Body*, b2Body*> copies_;
    std::vector<const b2Body*> seen_;
    std::vector<Planned> plan_;
    long hits_ = 0;
};

// Plays the level frame by frame and has the bare world repeat each frame's physics right after
// it. The two are timed apart: the level's by PhysicsWorld itself, the bare world's by a clock
// around Apply.
void LevelPhysics(benchmark::State& state, const char* scene, int checkpoint,
                  const std::function<void(fb::Engine&)>& prepare) {
    const auto opened = bench::ThrownBallLevel::Open(state, scene, checkpoint, prepare);
    if (!opened) return;
    bench::ThrownBallLevel& level = *opened;
    fb::Engine& engine = level.Engine();
    fb::PhysicsWorld* physics = fb::PhysicsWorld::Of(engine);
    fb::RigidBody2D* ballBody = level.Ball().Object().GetComponent<fb::RigidBody2D>();
    fb::PhysicsWorld::Timing timing;
    // From here the physics world writes into this local, so it must be detached before the
    // function returns.
    physics->TimeInto(&timing);
    BareCopy bare(physics->Box2DWorld(), engine.Project());
    double bareSeconds = 0;
    for (auto _ : state) {
        // The rays gather until cleared, and old ones would be cast again every frame. Seconds and
        // steps run on instead, so their values before the frame are kept and subtracted: steps
        // going from 120 to 121 means one step to repeat.
        timing.rays.clear();
        const double ownBefore = timing.ownSeconds;
        const long stepsBefore = timing.steps;
        const bool thrown = level.Frame();
        // After the level's frame, to see what it changed, and before the clock starts, so that
        // planning is not counted as Box2D's work.
        bare.Plan(physics->Box2DWorld(), thrown ? BodyOf(physics->Box2DWorld(), ballBody) : nullptr);
        const auto start = Clock::now();
        bare.Apply(timing.rays, timing.steps - stepsBefore);
        bareSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(timing.ownSeconds - ownBefore);
    }
    physics->TimeInto(nullptr);
    const double frames = static_cast<double>(state.iterations());
    // Seconds over the whole run to microseconds a frame: 0.5 s over 10,000 frames is 50.
    state.counters["box2d_step_us"] = timing.box2dStepSeconds / frames * 1e6;
    state.counters["bare_us"] = bareSeconds / frames * 1e6;
    // The floor keeps a run that measured no time from dividing by zero.
    state.counters["ours_per_box2d_step"] = timing.ownSeconds / std::max(1e-12, timing.box2dStepSeconds);
    state.counters["ours_per_bare"] = timing.ownSeconds / std::max(1e-12, bareSeconds);
    // A total for the whole run, not per frame, so it grows with the number of iterations.
    state.counters["bare_triggers"] = static_cast<double>(bare.Triggers());
}

void BM_Level2Physics(benchmark::State& state) { LevelPhysics(state, "Level2", 1, nullptr); }
void BM_Level20Physics(benchmark::State& state) { LevelPhysics(state, "Level20", 1, nullptr); }
void BM_LongestCoursePhysics(benchmark::State& state) {
    LevelPhysics(state, "EndlessScene", 125, [](fb::Engine& engine) {
        if (auto* manager = engine.FindComponent<game::MainManager>()) manager->PlayerLives = 1000000;
    });
}

// UseManualTime makes the time given to SetIterationTime the one that counts, also towards the
// minimum of one second. The run itself lasts longer, as the rest of the game's frame, the
// planning and the bare world are not in it.
BENCHMARK(BM_Level2Physics)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(BM_Level20Physics)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(BM_LongestCoursePhysics)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1);

}  // namespace
