// Our physics step (sync in, Box2D step, write back, call-in dispatch) against a bare
// b2World::Step of the same world: 200 bodies resting and bouncing on a chain terrain.
// Both worlds are built from one layout in the same order, so they simulate the same
// thing; the setup checks that their bodies end up in the same places.

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/base/Log.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/ContactListener.h"
#include "platform/physics/EdgeCollider2D.h"
#include "platform/physics/PhysicsModule.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody2D.h"
#include "platform/data/JsonSceneLoader.h"

namespace {

// Both worlds step by this, and the fixedStep written into the engine's project.json has to stay
// equal to it.
constexpr float kStep = 0.02f;
// Untimed steps at the start of each iteration: 50 of 0.02 s let one simulated second pass before
// the 6 seconds that are timed.
constexpr int kSettleSteps = 50;
constexpr int kMeasuredSteps = 300;

struct Piece {
    float x, y;
    bool box;
    float size;
    float bounciness;
};

struct Layout {
    std::vector<b2Vec2> terrain;
    std::vector<Piece> pieces;
};

// Built once and shared by both worlds. The generator has a fixed seed, so each run of the program
// starts from the same layout.
const Layout& TheLayout() {
    static const Layout layout = [] {
        Layout l;
        // 101 points from x = -50 to 50 with heights within 2 of zero. Pieces start at x within 45
        // and y of at least 3, so they begin above the line and away from its ends.
        for (int i = 0; i <= 100; ++i) {
            float x = -50.0f + i;
            l.terrain.push_back({x, 2.0f * std::sin(x * 0.3f)});
        }
        std::mt19937 rng(12345);
        std::uniform_real_distribution<float> ux(-45.0f, 45.0f), uy(3.0f, 25.0f), us(0.3f, 0.7f);
        // Braced initialisers are evaluated left to right, so the draws keep the order x, y, size.
        // Odd pieces are boxes, and i % 4 gives 0 and 1 no bounce and 2 and 3 a bounce of 0.95, so
        // both shapes occur in both halves.
        for (int i = 0; i < 200; ++i) {
            // Half settle and rest, half keep bouncing for the whole run.
            l.pieces.push_back({ux(rng), uy(rng), i % 2 == 1, us(rng), i % 4 < 2 ? 0.0f : 0.95f});
        }
        return l;
    }();
    return layout;
}

// Box2D multiplies the angular velocity by 1 / (1 + h * damping) in each step. With this damping
// the factor becomes exactly 1 - h * drag in real arithmetic: a drag of 0.05 gives about 0.05005,
// and 0.999 of the spin is kept per step. kStep * drag must stay below 1.
float Damping(float drag) { return drag / (1.0f - kStep * drag); }

// The world as our engine builds it, made by hand.
struct BareWorld {
    b2World world{b2Vec2(0.0f, -9.81f)};
    std::vector<b2Body*> bodies;

    // Bodies come first, then the ground with its chains, then the piece fixtures. Box2D's results
    // depend on creation order, so moving any of these groups can break the bitwise match with
    // EngineWorld.
    BareWorld() {
        const Layout& l = TheLayout();
        for (const Piece& p : l.pieces) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(p.x, p.y);
            def.angularDamping = Damping(0.05f);
            bodies.push_back(world.CreateBody(&def));
        }
        b2BodyDef groundDef;
        b2Body* ground = world.CreateBody(&groundDef);
        // A two-sided line: two one-sided chains facing away from each other.
        for (int pass = 0; pass < 2; ++pass) {
            // A copy, because the second pass reverses it and the shared layout must stay as it
            // is.
            std::vector<b2Vec2> v = l.terrain;
            if (pass == 1) std::reverse(v.begin(), v.end());
            size_t n = v.size();
            b2ChainShape chain;
            // The last two arguments are the ghost vertices before and after the chain. Each
            // carries the end segment straight on: with points at x = -50 and -49 the first ghost
            // lies at x = -51, so the ends make no corner.
            chain.CreateChain(v.data(), static_cast<int32>(n), v[0] + (v[0] - v[1]), v[n - 1] + (v[n - 1] - v[n - 2]));
            b2FixtureDef fd;
            fd.shape = &chain;
            fd.friction = 0.4f;
            fd.density = 0;
            ground->CreateFixture(&fd);
        }
        for (size_t i = 0; i < bodies.size(); ++i) {
            const Piece& p = l.pieces[i];
            b2CircleShape circle;
            circle.m_radius = p.size * 0.5f;
            b2PolygonShape box;
            float h = p.size * 0.5f;
            b2Vec2 corners[4] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
            box.Set(corners, 4);
            b2FixtureDef fd;
            // CreateFixture clones the shape it is given, so both candidates can live on the stack
            // for one pass of the loop.
            fd.shape = p.box ? static_cast<b2Shape*>(&box) : &circle;
            fd.friction = 0.4f;
            fd.restitution = p.bounciness;
            // With zero density CreateFixture leaves the body's mass alone; it is set by hand
            // below.
            fd.density = 0;
            bodies[i]->CreateFixture(&fd);
            // Mass 1, centre and inertia from the shape, as the engine sets them.
            b2MassData md;
            // Computed at density 1, then divided by the mass so that the body weighs 1 whatever
            // its size. A circle of radius 0.25 has mass 0.196 here, and its inertia comes out as
            // 0.5 * 0.25 * 0.25 = 0.03125.
            fd.shape->ComputeMass(&md, 1.0f);
            b2Vec2 moment = md.mass * md.center;
            b2MassData mine{1.0f, (1.0f / md.mass) * moment, md.I * (1.0f / md.mass)};
            bodies[i]->SetMassData(&mine);
        }
    }
    // 8 velocity and 3 position iterations. Other numbers than the engine's would make the worlds
    // drift apart and CheckSameWorld stop the program.
    void Step() { world.Step(kStep, 8, 3); }
};

// Counts the contact call-ins it gets, so the dispatch does real work.
class Bouncer : public fb::Component, public fb::ContactListener {
public:
    static const fb::TypeInfo& StaticType() {
        static const fb::TypeInfo type = fb::TypeInfo::Define<Bouncer>("Bouncer");
        return type;
    }
    int hits = 0;

protected:
    // The comparison adds 1 or 0, so only contacts that meet faster than 1 count.
    void OnContactBegin(const fb::Contact2D& c) override { hits += c.relativeSpeed > 1.0f; }
};

// The same layout built from engine objects. bodies[k] is the same piece as BareWorld's bodies[k],
// which the comparison relies on; the pointers are not owned here.
struct EngineWorld {
    std::unique_ptr<fb::Engine> engine;
    fb::PhysicsWorld* physics = nullptr;
    std::vector<fb::GameObject*> bodies;

    EngineWorld() {
        // A static, so the directory and project file are written once per process and not again
        // for each world.
        static const std::string content = [] {
            auto dir = std::filesystem::temp_directory_path() / "fb-physics-bench";
            std::filesystem::create_directories(dir);
            std::ofstream(dir / "project.json") << R"({"layers": ["Default"], "fixedStep": 0.02})";
            return dir.string();
        }();
        fb::RegisterPhysicsTypes();
        fb::EngineConfig config;
        config.loader = fb::JsonSceneLoader::Factory();
        config.contentDir = content;
        config.dataDir = content + "/data";
        engine = std::make_unique<fb::Engine>(config);
        physics = &fb::InstallPhysics(*engine);
        const Layout& l = TheLayout();
        for (const Piece& p : l.pieces) {
            fb::GameObject* o = engine->CreateObject("Piece");
            o->SetPosition({p.x, p.y, 0});
            o->AddComponent<fb::RigidBody2D>();
            o->AddComponent<Bouncer>();
            bodies.push_back(o);
        }
        fb::GameObject* ground = engine->CreateObject("Ground");
        auto* edge = ground->AddComponent<fb::EdgeCollider2D>();
        // Drops whatever points a new collider starts with, leaving the terrain alone.
        edge->points.Edit().clear();
        for (const b2Vec2& v : l.terrain) edge->points.Edit().push_back({v.x, v.y});
        for (size_t i = 0; i < bodies.size(); ++i) {
            const Piece& p = l.pieces[i];
            fb::Collider2D* c = nullptr;
            if (p.box) {
                auto* box = bodies[i]->AddComponent<fb::BoxCollider2D>();
                box->size = {p.size, p.size};
                c = box;
            } else {
                auto* circle = bodies[i]->AddComponent<fb::CircleCollider2D>();
                circle->radius = p.size * 0.5f;
                c = circle;
            }
            c->bounciness = p.bounciness;
        }
        // Comes after the last collider has its size and bounciness, so that the complete objects
        // reach the physics world during set-up.
        physics->Sync();
    }
    // Calls the physics step directly instead of running an engine frame, so no other frame work
    // enters the timing.
    void Step() { physics->OnPhysicsStep(*engine, kStep); }
};

// Same world, same steps: the two must agree bit for bit, or the comparison means
// nothing.
void CheckSameWorld() {
    // Both benchmarks and their repetitions come through here; the comparison runs for the first
    // one only.
    static bool checked = false;
    if (checked) return;
    checked = true;
    BareWorld bare;
    EngineWorld ours;
    // Covers all 350 steps that a benchmark iteration goes through, settling included.
    for (int i = 0; i < kSettleSteps + kMeasuredSteps; ++i) {
        bare.Step();
        ours.Step();
        for (size_t k = 0; k < bare.bodies.size(); ++k) {
            b2Vec2 p = bare.bodies[k]->GetPosition();
            fb::Vec3 q = ours.bodies[k]->Position();
            // Exact comparison on purpose: no tolerance, and the first body that differs ends the
            // program. Angles are not compared.
            if (p.x != q.x || p.y != q.y) {
                std::fprintf(stderr, "the worlds differ at step %d, body %zu: (%.9g, %.9g) against (%.9g, %.9g)\n", i,
                             k, p.x, p.y, q.x, q.y);
                std::exit(1);
            }
        }
    }
    std::fprintf(stderr, "both worlds agree bit for bit over %d steps\n", kSettleSteps + kMeasuredSteps);
}

// World needs a default constructor and Step(). Each iteration starts from a fresh world, so it
// times steps 51 to 350 of the same motion; building, settling and tearing down happen while the
// clock is paused.
template <class World>
void RunSteps(benchmark::State& state) {
    fb::Log::SetQuiet(true);
    CheckSameWorld();
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        for (int i = 0; i < kSettleSteps; ++i) world->Step();
        state.ResumeTiming();
        for (int i = 0; i < kMeasuredSteps; ++i) world->Step();
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    // Makes the reported rate physics steps per second, not worlds per second.
    state.SetItemsProcessed(state.iterations() * kMeasuredSteps);
}

void BM_Box2DStep(benchmark::State& state) { RunSteps<BareWorld>(state); }
void BM_PhysicsWorldStep(benchmark::State& state) { RunSteps<EngineWorld>(state); }

// A fixed count gives both benchmarks equal work: 20 * 300 = 6000 timed steps in each repetition.
BENCHMARK(BM_Box2DStep)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);
BENCHMARK(BM_PhysicsWorldStep)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
