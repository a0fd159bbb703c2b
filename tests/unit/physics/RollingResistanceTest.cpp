// Rolling resistance: it stops a rolling ball, acts only while the body touches a
// solid collider (a launch off the ground flies exactly as the preview says, and a
// bounce keeps its speed off the ground), and the shipped ball comes to rest soon
// after it lands; on a gentle slope it creeps until put to rest (RigidBody2D::Rest), and
// then stays put until something should move it.

#include <cmath>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/EdgeCollider2D.h"
#include "tests/unit/physics/PhysicsTestSupport.h"

namespace fbtest {
namespace {

constexpr float kH = 0.02f;
const fb::Vec2 kG{0, -9.81f};

// A ball of radius 0.5 with the shipped friction and bounciness resting on flat ground.
struct Rig {
    fb::GameObject* ball = nullptr;
    fb::RigidBody2D* body = nullptr;
};

class RollingResistanceTest : public PhysicsTest {
protected:
    Rig Setup(float resistance, fb::Vec2 at = {0, 0.5f}, float friction = 0.6f, float bounciness = 0.45f,
              float linearDrag = 0, float angularDrag = 0) {
        Start();
        fb::GameObject* ground = Ground(0, -500, 500);
        ground->GetComponent<fb::Collider2D>()->friction = 0.6f;
        Rig r;
        r.ball = Ball("Ball", at, 0.5f);
        r.body = r.ball->GetComponent<fb::RigidBody2D>();
        r.body->rollingResistance = resistance;
        r.body->linearDrag = linearDrag;
        r.body->angularDrag = angularDrag;
        r.body->bullet = true;
        auto* c = r.ball->GetComponent<fb::CircleCollider2D>();
        c->friction = friction;
        c->bounciness = bounciness;
        return r;
    }
    // Steps until the ball is slower than 0.1 for good (or `limit` steps); the step count.
    int StepsToRest(Rig& r, int limit) {
        for (int n = 1; n <= limit; ++n) {
            Steps(1);
            if (r.body->Velocity().Length() < 0.1f && std::abs(r.body->AngularVelocity()) < 6) return n;
        }
        return limit + 1;
    }
};

// Free flight by the preview's sums (drag 0): P + n*h*V + n(n+1)/2*h^2*g.
fb::Vec2 Parabola(fb::Vec2 p, fb::Vec2 v, int n) {
    return p + v * (kH * n) + kG * (kH * kH * n * (n + 1) / 2.0f);
}

TEST_F(RollingResistanceTest, ARollingBallStopsAndOnlyTheResistanceStopsIt) {
    struct Row {
        float resistance, speed;
        float maxSeconds;  // at rest by then; -1: still rolling after 10 s
    };
    const Row rows[] = {
        {0, 7, -1}, {1.2f, 2, 1.5f}, {1.2f, 7, 2.4f}, {1.2f, 13, 2.9f}, {4, 13, 0.9f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("resistance " + std::to_string(row.resistance) + ", speed " + std::to_string(row.speed));
        Rig r = Setup(row.resistance);
        Steps(5);
        // Rolling without slipping: spin matches the speed (clockwise for +x).
        r.body->SetVelocity({row.speed, 0});
        r.body->SetAngularVelocity(-row.speed / 0.5f * fb::kDegPerRad);
        const int steps = StepsToRest(r, 500);
        if (row.maxSeconds < 0) {
            EXPECT_GT(steps, 500);
            EXPECT_GT(r.body->Velocity().x, row.speed * 0.9f);
        } else {
            EXPECT_LE(steps * kH, row.maxSeconds);
            // It rolled on the ground, not off it.
            EXPECT_NEAR(r.ball->Position().y, 0.5f, 0.02f);
            EXPECT_GT(r.ball->Position().x, 0.1f);
        }
        engine.reset();
    }
}

TEST_F(RollingResistanceTest, ALaunchOffTheGroundFliesAsThePreviewSays) {
    // Launched from rest on the ground: the first step still starts in contact, and
    // the flight after it must not feel the resistance at all.
    const fb::Vec2 impulses[] = {{7.8f, 10.4f}, {-3, 4}, {12, 1.5f}};
    for (fb::Vec2 impulse : impulses) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<float>{impulse.x, impulse.y}));
        Rig r = Setup(50);
        Steps(30);
        const fb::Vec2 start = r.ball->Position().xy();
        ASSERT_LT(r.body->Velocity().Length(), 1e-3f);
        r.body->AddImpulse(impulse);
        for (int n = 1; n <= 29; ++n) {
            Steps(1);
            const fb::Vec2 expected = Parabola(start, impulse, n);
            if (expected.y < 0.5f) break;  // back on the ground
            ASSERT_NEAR(r.ball->Position().x, expected.x, 1e-4f) << "after " << n << " steps";
            ASSERT_NEAR(r.ball->Position().y, expected.y, 1e-4f) << "after " << n << " steps";
        }
        engine.reset();
    }
}

TEST_F(RollingResistanceTest, ABounceLeavesTheGroundAsFastAsWithoutResistance) {
    // Dropped with a sideways speed: a bounce touches the ground within one step and
    // leaves it exactly as it would without resistance.
    fb::Vec2 off[2];
    for (int i = 0; i < 2; ++i) {
        Rig r = Setup(i == 0 ? 0.0f : 4.0f, {0, 3}, 0, 0.45f);
        r.body->SetVelocity({3, 0});
        float lowest = 1e9f;
        for (int n = 0; n < 200; ++n) {
            Steps(1);
            lowest = std::min(lowest, r.ball->Position().y);
            if (r.body->Velocity().y > 0 && r.ball->Position().y > lowest + 0.05f) break;
        }
        off[i] = r.body->Velocity();
        engine.reset();
    }
    ASSERT_GT(off[0].y, 2.0f);  // it did bounce
    EXPECT_NEAR(off[1].y, off[0].y, 1e-4f);
    EXPECT_NEAR(off[1].x, off[0].x, 1e-4f);
}

TEST_F(RollingResistanceTest, ABallOnAMovingPlatformRidesAlongWithIt) {
    // The resistance works against sliding relative to what the ball touches, not
    // against moving: a ball on a platform carried at 2 units/s keeps up.
    Start();
    fb::GameObject* platform = engine->CreateObject("Platform");
    platform->SetPosition({0, 0, 0});
    auto* pb = platform->AddComponent<fb::RigidBody2D>();
    pb->bodyType = fb::RigidBody2D::BodyType::Kinematic;
    platform->AddComponent<fb::BoxCollider2D>()->size = fb::Vec2{20, 1};
    fb::GameObject* ball = Ball("Ball", {0, 1.0f}, 0.5f);
    auto* body = ball->GetComponent<fb::RigidBody2D>();
    body->rollingResistance = 4;
    Steps(20);
    pb->SetVelocity({2, 0});
    Steps(150);
    EXPECT_NEAR(body->Velocity().x, 2.0f, 0.05f);
    EXPECT_NEAR(ball->Position().x - platform->Position().x, 0.0f, 0.5f);
}

// The resistance follows the load the surface carries: a ball that grazes a wall as it
// falls down a shaft falls freely, and on a slope it is weaker than on flat ground.
TEST_F(RollingResistanceTest, AWallCarriesNoLoadAndASlopePart) {
    Start();
    fb::GameObject* wall = engine->CreateObject("Wall");
    wall->SetLayer(engine->LayerIndex("TerrainLayer"));
    wall->SetPosition({0.5f, 0, 0});
    wall->AddComponent<fb::BoxCollider2D>()->size = fb::Vec2{1, 200};
    fb::GameObject* ball = Ball("Ball", {-0.5f, 50}, 0.5f);
    auto* body = ball->GetComponent<fb::RigidBody2D>();
    body->rollingResistance = 1.5f;
    body->angularDrag = 0;
    body->SetVelocity({0.5f, 0});  // pressed into the wall, then only touching it
    Steps(50);
    const float freeFall = 9.81f * 50 * kH;
    EXPECT_LT(body->Velocity().y, -0.97f * freeFall) << "the wall held the ball back";
    EXPECT_NEAR(ball->Position().x, -0.5f, 0.02f) << "it stayed against the wall";

    // The same slide on flat ground and on a 30 degree slope: the slope's normal carries
    // cos 30 of the weight, so the speed lost to resistance is that much smaller.
    auto slideLoss = [&](float degrees) {
        Start();
        const float a = degrees * fb::kRadPerDeg;
        fb::GameObject* ramp = engine->CreateObject("Ramp");
        ramp->SetLayer(engine->LayerIndex("TerrainLayer"));
        auto* edge = ramp->AddComponent<fb::EdgeCollider2D>();
        edge->points.Edit().clear();
        edge->points.Edit().push_back({-100 * std::cos(a), 100 * std::sin(a)});
        edge->points.Edit().push_back({100 * std::cos(a), -100 * std::sin(a)});
        fb::GameObject* b = Ball("Ball", {0.5f * std::sin(a), 0.5f * std::cos(a)}, 0.5f);
        auto* rb = b->GetComponent<fb::RigidBody2D>();
        rb->angularDrag = 0;
        b->GetComponent<fb::CircleCollider2D>()->friction = 0;  // slides: only the resistance slows it
        rb->gravityScale = 0;
        Steps(2);
        rb->gravityScale = 1;
        rb->rollingResistance = 1.5f;
        rb->SetVelocity({-4 * std::cos(a), 4 * std::sin(a)});  // up the slope
        Steps(1);
        const fb::Vec2 v = rb->Velocity();
        const float gravityPart = 9.81f * std::sin(a) * kH;  // what gravity took along the slope
        return 4 - (v.Length() + (degrees > 0 ? gravityPart : 0));
    };
    const float flat = slideLoss(0), slope = slideLoss(30);
    ASSERT_GT(flat, 0.05f);
    EXPECT_NEAR(slope / flat, std::cos(30 * fb::kRadPerDeg), 0.05f);
}

// The shipped ball, by the values in its template.
nlohmann::json ShippedBallComponent(const std::string& type) {
    std::ifstream in(std::string(FB_CONTENT_DIR) + "/templates/Ball.json");
    const nlohmann::json ball = nlohmann::json::parse(in);
    for (const auto& c : ball["components"]) {
        if (c["type"] == type) return c;
    }
    ADD_FAILURE() << "Ball.json has no " << type;
    return nlohmann::json::object();
}

TEST_F(RollingResistanceTest, TheShippedBallLandingOnFlatGroundRestsWithinThreeSeconds) {
    const nlohmann::json b = ShippedBallComponent("RigidBody2D");
    const nlohmann::json c = ShippedBallComponent("CircleCollider2D");
    // Half and full power, flat and steep: from the first touch of the ground.
    const fb::Vec2 launches[] = {{4.6f, 4.6f}, {6.5f, 1.0f}, {9.2f, 9.2f}, {12.5f, 3.5f}, {4, 12.3f}};
    for (fb::Vec2 launch : launches) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<float>{launch.x, launch.y}));
        Rig r = Setup(b.value("rollingResistance", 0.0f), {0, 0.5f}, c.value("friction", 0.0f),
                      c.value("bounciness", 0.0f), b.value("linearDrag", 0.0f), b.value("angularDrag", 0.0f));
        ASSERT_EQ(c.value("radius", 0.0f), 0.5f);
        Steps(20);
        r.body->AddImpulse(launch * (1.0f / b.value("mass", 1.0f)));
        int flight = 0;
        while (flight < 500 && !(flight > 3 && r.ball->Position().y < 0.52f)) {
            Steps(1);
            ++flight;
        }
        const float x0 = r.ball->Position().x;
        const int steps = StepsToRest(r, 1000);
        RecordProperty("rest_seconds", std::to_string(steps * kH));
        EXPECT_LE(steps * kH, 3.0f) << "rolled " << r.ball->Position().x - x0 << " after landing";
        engine.reset();
    }
}

}  // namespace
}  // namespace fbtest

namespace fbtest {
namespace {

// The shipped ball on a gentle slope of the shipped levels (7.6 degrees: 3 across, 0.4
// down): the resistance cannot hold it, and it creeps slower than the game's stillness
// threshold for as long as the slope lasts. Put to rest it stays put, and anything that
// should move it still does.
class RestTest : public RollingResistanceTest {
protected:
    // The ball settled on the slope and put to rest; `ramp` is the slope's object.
    fb::RigidBody2D* RestOnTheSlope(fb::GameObject*& ramp, fb::GameObject*& ball) {
        Start();
        const float a = std::atan2(0.4f, 3.0f);
        ramp = engine->CreateObject("Ramp");
        ramp->SetLayer(engine->LayerIndex("TerrainLayer"));
        auto* edge = ramp->AddComponent<fb::EdgeCollider2D>();
        edge->points.Edit().clear();
        edge->points.Edit().push_back({-100 * std::cos(a), 100 * std::sin(a)});
        edge->points.Edit().push_back({100 * std::cos(a), -100 * std::sin(a)});
        edge->friction = 0.6f;
        const nlohmann::json b = ShippedBallComponent("RigidBody2D");
        const nlohmann::json c = ShippedBallComponent("CircleCollider2D");
        ball = Ball("Ball", {0.5f * std::sin(a), 0.5f * std::cos(a)}, c.value("radius", 0.5f));
        auto* body = ball->GetComponent<fb::RigidBody2D>();
        body->rollingResistance = b.value("rollingResistance", 0.0f);
        body->linearDrag = b.value("linearDrag", 0.0f);
        body->angularDrag = b.value("angularDrag", 0.0f);
        auto* collider = ball->GetComponent<fb::CircleCollider2D>();
        collider->friction = c.value("friction", 0.0f);
        collider->bounciness = c.value("bounciness", 0.0f);
        Steps(150);
        const float creep = body->Velocity().Length();
        EXPECT_GT(creep, 0.01f) << "the slope is too gentle to show the creep";
        EXPECT_LT(creep, 0.1f) << "the ball would not count as still";
        EXPECT_TRUE(body->TouchesSolid());
        body->Rest();
        return body;
    }
};

TEST_F(RestTest, ABallPutToRestOnAGentleSlopeStaysPut) {
    fb::GameObject *ramp = nullptr, *ball = nullptr;
    fb::RigidBody2D* body = RestOnTheSlope(ramp, ball);
    EXPECT_EQ(body->Velocity(), fb::Vec2{});
    const fb::Vec3 at = ball->Position();
    Steps(500);  // ten seconds
    EXPECT_EQ(ball->Position(), at);
    EXPECT_EQ(body->Velocity(), fb::Vec2{});
    EXPECT_TRUE(body->TouchesSolid());
}

TEST_F(RestTest, WhatShouldMoveABallAtRestStillMovesIt) {
    struct Wake {
        const char* what;
        std::function<void(fb::RigidBody2D&, fb::GameObject& ramp)> act;
    };
    const Wake wakes[] = {
        {"a launch", [](fb::RigidBody2D& b, fb::GameObject&) { b.AddImpulse({3, 5}); }},
        {"a new velocity", [](fb::RigidBody2D& b, fb::GameObject&) { b.SetVelocity({2, 0}); }},
        {"the ground taken away", [](fb::RigidBody2D&, fb::GameObject& ramp) { ramp.SetActive(false); }},
        {"a body rolling into it",
         [this](fb::RigidBody2D& b, fb::GameObject&) {
             fb::GameObject* other = Ball("Other", b.Object().Position().xy() + fb::Vec2{-3, 0.3f}, 0.5f);
             auto* rb = other->GetComponent<fb::RigidBody2D>();
             rb->gravityScale = 0;
             rb->SetVelocity({6, 0});
         }},
    };
    for (const Wake& w : wakes) {
        SCOPED_TRACE(w.what);
        fb::GameObject *ramp = nullptr, *ball = nullptr;
        fb::RigidBody2D* body = RestOnTheSlope(ramp, ball);
        Steps(10);
        const fb::Vec3 at = ball->Position();
        w.act(*body, *ramp);
        Steps(40);
        EXPECT_GT(fb::Distance(ball->Position().xy(), at.xy()), 0.05f);
        engine.reset();
    }
}

// Only what the body touches solidly counts: not a trigger it sits in, not thin air.
TEST_F(PhysicsTest, TouchingSolidIsAContactNotATriggerOrNothing) {
    Start();
    fb::GameObject* ball = Ball("Ball", {0, 5}, 0.5f);
    auto* body = ball->GetComponent<fb::RigidBody2D>();
    body->gravityScale = 0;
    Zone("Zone", {0, 5}, {3, 3});
    Steps(2);
    EXPECT_FALSE(body->TouchesSolid()) << "in a trigger";
    Ground(4.5f);
    body->gravityScale = 1;
    Steps(30);
    EXPECT_TRUE(body->TouchesSolid()) << "on the ground";
    body->AddImpulse({0, 8});
    Steps(5);
    EXPECT_FALSE(body->TouchesSolid()) << "in the air";
}

}  // namespace
}  // namespace fbtest
