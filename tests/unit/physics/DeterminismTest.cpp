// The same scene, seed and steps give the same positions bit for bit.

#include <cmath>
#include <cstring>

#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CapsuleCollider2D.h"
#include "platform/physics/EdgeCollider2D.h"
#include "tests/unit/physics/PhysicsTestSupport.h"

namespace fbtest {
namespace {

class DeterminismTest : public PhysicsTest {
protected:
    // 200 bodies of mixed shapes and bounciness dropped on wavy terrain, with a few
    // trigger zones; returns a hash of every placement and every call-in.
    uint64_t RunBusyWorld(uint64_t seed) {
        Start(DefaultProject(), seed);
        fb::GameObject* ground = engine->CreateObject("Ground");
        ground->SetLayer(engine->LayerIndex("TerrainLayer"));
        auto* edge = ground->AddComponent<fb::EdgeCollider2D>();
        edge->points.Edit().clear();
        for (int i = 0; i <= 60; ++i) {
            float x = -30.0f + i;
            edge->points.Edit().push_back({x, 1.5f * std::sin(x * 0.4f)});
        }
        for (int i = 0; i < 4; ++i) Log(Zone("Zone" + std::to_string(i), {-20.0f + 12 * i, 4}, {3, 2}));
        std::vector<fb::GameObject*> bodies;
        fb::Random& rand = engine->Rand();
        for (int i = 0; i < 200; ++i) {
            fb::Vec2 at{rand.Range(-25.0f, 25.0f), rand.Range(5.0f, 40.0f)};
            fb::GameObject* o = engine->CreateObject("Body" + std::to_string(i));
            o->SetLayer(engine->LayerIndex("Ball"));
            o->SetPosition({at.x, at.y, 0});
            o->SetRotation(rand.Range(0.0f, 90.0f));
            o->AddComponent<fb::RigidBody2D>()->mass = rand.Range(0.5f, 2.0f);
            fb::Collider2D* c = nullptr;
            switch (i % 3) {
                case 0: c = o->AddComponent<fb::CircleCollider2D>(); break;
                case 1: c = o->AddComponent<fb::BoxCollider2D>(); break;
                default: c = o->AddComponent<fb::CapsuleCollider2D>(); break;
            }
            c->bounciness = (i % 4 == 0) ? 0.8f : 0.1f;
            if (i % 10 == 0) Log(o);
            bodies.push_back(o);
        }
        Steps(300);
        uint64_t h = 1469598103934665603ull;
        auto mix = [&](const void* p, size_t n) {
            const auto* bytes = static_cast<const unsigned char*>(p);
            for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
        };
        for (fb::GameObject* o : bodies) {
            fb::Vec3 p = o->Position();
            float r = o->Rotation();
            mix(&p.x, sizeof p.x);
            mix(&p.y, sizeof p.y);
            mix(&r, sizeof r);
        }
        std::vector<std::string> lines = TakeLines();
        EXPECT_GT(lines.size(), 20u);  // the zones and bodies really met things
        for (const auto& line : lines) mix(line.data(), line.size());
        return h;
    }
};

TEST_F(DeterminismTest, SameSeedGivesTheSamePositionsBitForBit) {
    uint64_t first = RunBusyWorld(7);
    uint64_t second = RunBusyWorld(7);
    EXPECT_EQ(first, second);
    // The hash does follow the positions: other starting points give another one.
    EXPECT_NE(first, RunBusyWorld(8));
}

}  // namespace
}  // namespace fbtest
