// Ray casts: layer masks, the nearest hit, triggers by project setting.

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/physics/BoxCollider2D.h"
#include "tests/unit/physics/PhysicsTestSupport.h"

namespace fbtest {
namespace {

TEST_F(PhysicsTest, RaycastFindsTheNearestColliderOnTheMaskedLayers) {
    Start();
    fb::GameObject* ground = Ground(0);
    fb::GameObject* crate = engine->CreateObject("Crate");  // Default layer, above the ground
    crate->SetPosition({0, 2, 0});
    crate->AddComponent<fb::BoxCollider2D>();
    const uint32_t terrain = 1u << engine->LayerIndex("TerrainLayer");

    // With no mask given, both objects can be hit. The crate's top is at y 2.5, so a ray from y 5
    // meets it after 2.5 units, before the ground at y 0.
    fb::RaycastHit any = physics->Raycast({0, 5}, {0, -1}, 10);
    ASSERT_TRUE(any);
    EXPECT_EQ(&any.collider->Object(), crate);
    EXPECT_NEAR(any.distance, 2.5f, 1e-4f);
    EXPECT_NEAR(any.point.y, 2.5f, 1e-4f);
    EXPECT_NEAR(any.normal.y, 1.0f, 1e-4f);

    // The mask leaves out the crate. Distance is in world units whatever the direction's length: 5
    // down to the ground, which is 5 / 10 = 0.5 of the reach.
    fb::RaycastHit onTerrain = physics->Raycast({0, 5}, {0, -2}, 10, terrain);  // direction need not be unit
    ASSERT_TRUE(onTerrain);
    EXPECT_EQ(&onTerrain.collider->Object(), ground);
    EXPECT_NEAR(onTerrain.distance, 5.0f, 1e-4f);
    EXPECT_NEAR(onTerrain.fraction, 0.5f, 1e-4f);

    // From below the ground line, upwards: lines are solid from both sides.
    EXPECT_TRUE(physics->Raycast({3, -1}, {0, 1}, 2, terrain));
}

TEST_F(PhysicsTest, RaycastReachIsTheGivenDistance) {
    Start();
    Ground(0);
    const uint32_t terrain = 1u << engine->LayerIndex("TerrainLayer");
    // A ball of half-height 0.5 at y 2 casts 4 half-heights: terrain up to 1.5 below it counts.
    EXPECT_TRUE(physics->Raycast({0, 2.0f}, {0, -1}, 2.01f, terrain));
    // From y 2, a reach of 1.99 ends 0.01 above the line. The next three show that zero reach, a
    // zero direction and an empty mask hit nothing.
    EXPECT_FALSE(physics->Raycast({0, 2.0f}, {0, -1}, 1.99f, terrain));
    EXPECT_FALSE(physics->Raycast({0, 2.0f}, {0, -1}, 0, terrain));
    EXPECT_FALSE(physics->Raycast({0, 2.0f}, {0, 0}, 5, terrain));
    EXPECT_FALSE(physics->Raycast({0, 2.0f}, {0, -1}, 5, 0));
}

TEST_F(PhysicsTest, TriggersStopRaysOnlyWhenTheProjectSaysSo) {
    for (bool hitTriggers : {false, true}) {
        std::string project = R"({"layers": ["Default", "TerrainLayer"], "raycastsHitTriggers": )" +
                              std::string(hitTriggers ? "true" : "false") + "}";
        // The setting is part of the project file, so each pass needs a new engine.
        Start(project);
        Ground(0);
        Zone("Zone", {0, 2}, {2, 1});
        // The zone spans y 1.5 to 2.5, right across the ray's way to the ground, so the setting
        // alone decides which of the two is hit.
        fb::RaycastHit hit = physics->Raycast({0, 5}, {0, -1}, 10);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit.collider->Object().Name(), hitTriggers ? "Zone" : "Ground") << hitTriggers;
    }
}

TEST_F(PhysicsTest, BadPhysicsSettingsAreNamedAndTheDefaultsKept) {
    Start(R"({"layers": ["Default"], "physics": {"velocityIterations": 0, "steps": 3}})");
    // SetUp began the capture, so messages logged while Start read the project are included.
    std::vector<std::string> log = fb::Log::TakeCaptured();
    auto has = [&](const std::string& text) {
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("/physics/velocityIterations"));
    EXPECT_TRUE(has("/physics/steps"));
    // This project has only the Default layer, so the helper's usual "Ball" layer can't be used.
    fb::GameObject* ball = Ball("Ball", {0, 1}, 0.25f, fb::RigidBody2D::BodyType::Dynamic, "Default");
    Steps(5);
    EXPECT_LT(ball->Position().y, 1.0f);  // the world still runs
}

}  // namespace
}  // namespace fbtest
