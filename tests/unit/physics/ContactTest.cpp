// Contact and trigger call-ins: order, stays, ends, destruction inside call-ins.

#include <gmock/gmock.h>

#include <cmath>

#include "platform/physics/BoxCollider2D.h"
#include "tests/unit/physics/PhysicsTestSupport.h"

namespace fbtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// "Ball:TriggerStay:Zone@12" -> "Ball:TriggerStay:Zone"
std::string Kind(const std::string& line) { return line.substr(0, line.find('@')); }
long StepOf(const std::string& line) { return std::stol(line.substr(line.find('@') + 1)); }
std::vector<std::string> Kinds(const std::vector<std::string>& lines, const std::string& prefix = "") {
    std::vector<std::string> out;
    for (const auto& l : lines) {
        if (l.rfind(prefix, 0) == 0 && (out.empty() || out.back() != Kind(l))) out.push_back(Kind(l));
    }
    return out;
}

TEST_F(PhysicsTest, FallingThroughATriggerOntoGroundGivesBeginStaysEndThenContact) {
    Start();
    Log(Ground(0));
    Log(Zone("Zone", {0, 3}, {4, 1}));
    Log(Ball("Ball", {0, 6}, 0.25f));
    Steps(150);
    std::vector<std::string> lines = TakeLines();
    // Repeated stays collapse to one entry here; their steps are checked below.
    EXPECT_THAT(Kinds(lines, "Ball:"), ElementsAre("Ball:TriggerBegin:Zone", "Ball:TriggerStay:Zone",
                                                   "Ball:TriggerEnd:Zone", "Ball:ContactBegin:Ground"));
    EXPECT_THAT(Kinds(lines, "Zone:"), ElementsAre("Zone:TriggerBegin:Ball", "Zone:TriggerStay:Ball",
                                                   "Zone:TriggerEnd:Ball"));
    EXPECT_THAT(Kinds(lines, "Ground:"), ElementsAre("Ground:ContactBegin:Ball"));
    // One stay on every step strictly between begin and end.
    long begin = -1, end = -1;
    std::vector<long> stays;
    for (const auto& l : lines) {
        if (Kind(l) == "Ball:TriggerBegin:Zone") begin = StepOf(l);
        if (Kind(l) == "Ball:TriggerStay:Zone") stays.push_back(StepOf(l));
        if (Kind(l) == "Ball:TriggerEnd:Zone") end = StepOf(l);
    }
    ASSERT_GE(end - begin, 3);
    ASSERT_EQ(static_cast<long>(stays.size()), end - begin - 1);
    for (size_t i = 0; i < stays.size(); ++i) EXPECT_EQ(stays[i], begin + 1 + static_cast<long>(i));
}

TEST_F(PhysicsTest, WithinOneStepContactBeginsComeBeforeTriggerBegins) {
    Start();
    // Registered in the opposite order, so the grouping is what puts the contact first.
    Log(Zone("Zone", {0, 0.25f}, {2, 2}));
    Log(Ground(0));
    Log(Ball("Ball", {0, 0.24f}, 0.25f));
    Steps(1);
    EXPECT_THAT(TakeLines(), ElementsAre("Ground:ContactBegin:Ball@0", "Ball:ContactBegin:Ground@0",
                                         "Zone:TriggerBegin:Ball@0", "Ball:TriggerBegin:Zone@0"));
}

TEST_F(PhysicsTest, APulsingTriggerKeepsItsOverlapAndReachesWhatItGrowsOver) {
    // A coin's trigger scaled up and down every frame (its hover animation): the ball
    // resting inside gets one begin and stays, never an end; a sleeping ball it grows
    // over begins at once, and ends when it shrinks away.
    Start();
    Ground(0);
    fb::GameObject* zone = Zone("Coin", {0, 0.5f}, {1, 1});
    fb::GameObject* inside = Ball("Inside", {0, 0.25f}, 0.25f);
    fb::GameObject* near = Ball("Near", {1.0f, 0.25f}, 0.25f);
    Log(inside);
    Log(near);
    Steps(120);
    ASSERT_FALSE(near->GetComponent<fb::RigidBody2D>()->IsAwake());
    TakeLines();
    for (int i = 0; i < 30; ++i) {
        zone->SetLocalScale({1.0f + 0.05f * static_cast<float>(i % 4), 1.0f, 1.0f});
        Steps(1);
    }
    std::vector<std::string> lines = TakeLines();
    EXPECT_THAT(Kinds(lines, "Inside"), ElementsAre("Inside:TriggerStay:Coin"));
    EXPECT_THAT(Kinds(lines, "Near"), IsEmpty());
    zone->SetLocalScale({1.8f, 1.0f, 1.0f});  // now reaches x = 0.9: over the near ball's edge
    Steps(2);
    zone->SetLocalScale({1.0f, 1.0f, 1.0f});
    Steps(2);
    lines = TakeLines();
    EXPECT_THAT(Kinds(lines, "Near"), ElementsAre("Near:TriggerBegin:Coin", "Near:TriggerStay:Coin", "Near:TriggerEnd:Coin"));
    EXPECT_THAT(Kinds(lines, "Inside"), ElementsAre("Inside:TriggerStay:Coin"));
}

// A pulsing coin keeps awake every dynamic body whose shapes' boxes it meets, the ball's
// touch area too although that layer collides with nothing (no contact ties the two),
// whether the world has a few dynamic shapes or many; once it stops, the ball sleeps.
TEST_F(PhysicsTest, APulsingTriggerKeepsABallAwakeWhoseTouchAreaItMeets) {
    for (int others : {0, 40}) {
        SCOPED_TRACE(std::to_string(others) + " more dynamic bodies");
        Start();
        Ground(0);
        fb::GameObject* ball = Ball("Ball", {0, 0.25f}, 0.25f);
        fb::GameObject* touch = engine->CreateObject("TouchController", ball);
        touch->SetLayer(engine->LayerIndex("Touch"));
        auto* area = touch->AddComponent<fb::CircleCollider2D>();
        area->radius = 2;
        area->isTrigger = true;
        for (int i = 0; i < others; ++i) Ball("Other" + std::to_string(i), {20.0f + static_cast<float>(i), 0.25f}, 0.25f);
        fb::GameObject* coin = Zone("Coin", {1.9f, 0.5f}, {0.4f, 0.4f});  // in the touch area, clear of the ball
        auto* body = ball->GetComponent<fb::RigidBody2D>();
        Steps(120);
        ASSERT_FALSE(body->IsAwake());
        for (int i = 0; i < 120; ++i) {
            coin->SetLocalScale({1.02f + 0.02f * static_cast<float>(i % 4), 1.0f, 1.0f});
            Steps(1);
            ASSERT_TRUE(body->IsAwake()) << "step " << i;
        }
        Steps(60);
        EXPECT_FALSE(body->IsAwake());
    }
}

TEST_F(PhysicsTest, ASleepingBodyInATriggerKeepsGettingStays) {
    Start();
    Ground(0);
    Zone("Battery", {0, 0.5f}, {2, 2});
    fb::GameObject* ball = Ball("Ball", {0, 0.25f}, 0.25f);
    CallInLog* log = Log(ball);
    Steps(120);
    ASSERT_FALSE(ball->GetComponent<fb::RigidBody2D>()->IsAwake());
    TakeLines();
    int stays = 0;
    log->react = [&](CallInLog&, const std::string& kind, fb::Collider2D&) { stays += kind == "TriggerStay"; };
    Steps(10);
    EXPECT_EQ(stays, 10);
}

TEST_F(PhysicsTest, ATriggerSwitchedOnOverASleepingBallBeginsAtOnce) {
    Start();
    Ground(0);
    fb::GameObject* ball = Ball("Ball", {0, 0.25f}, 0.25f);
    Log(ball);
    // One area with a static body of its own, one on a static RigidBody2D.
    fb::GameObject* fire = Zone("Fire", {0, 0.5f}, {2, 2});
    fb::GameObject* wall = Zone("Wall", {0, 0.5f}, {2, 2});
    wall->AddComponent<fb::RigidBody2D>()->bodyType = fb::RigidBody2D::BodyType::Static;
    fire->SetActive(false);
    wall->SetActive(false);
    for (fb::GameObject* zone : {fire, wall}) {
        Steps(60);
        ASSERT_FALSE(ball->GetComponent<fb::RigidBody2D>()->IsAwake());
        TakeLines();
        zone->SetActive(true);
        Steps(1);
        EXPECT_THAT(Kinds(TakeLines(), "Ball:"), ElementsAre("Ball:TriggerBegin:" + zone->Name()));
        zone->SetActive(false);
    }
}

TEST_F(PhysicsTest, ACrateDestroyedInItsContactCallInStopsCollidingAtOnce) {
    Start();
    Ground(0);
    fb::GameObject* crate = engine->CreateObject("Crate");
    crate->SetPosition({0, 2, 0});
    crate->AddComponent<fb::BoxCollider2D>();
    Log(crate)->react = [&](CallInLog& self, const std::string& kind, fb::Collider2D&) {
        if (kind == "ContactBegin") self.GetEngine().Destroy(&self.Object());
    };
    fb::GameObject* ball = Ball("Ball", {0, 4}, 0.25f);
    Log(ball);
    // Several steps per frame: the crate, destroyed in the first, must not hold the
    // ball up in the others although it is freed only at the end of the frame.
    for (int i = 0; i < 40; ++i) engine->Frame(3 * engine->Time().fixedDeltaTime);
    EXPECT_EQ(engine->FindAny("Crate"), nullptr);
    EXPECT_THAT(Kinds(TakeLines()), ElementsAre("Crate:ContactBegin:Ball", "Ball:ContactBegin:Crate",
                                                "Ball:ContactBegin:Ground"));
    EXPECT_NEAR(ball->Position().y, 0.25f, 0.02f);
}

// Destroyed, looked at by a query, then hidden and shown again before the step: the
// ground is still on its way out and holds nothing up.
TEST_F(PhysicsTest, ADestroyedColliderShownAgainStaysOutOfTheWorld) {
    Start();
    fb::GameObject* ground = Ground(0);
    fb::GameObject* ball = Ball("Ball", {0, 2}, 0.25f);
    Steps(60);
    ASSERT_NEAR(ball->Position().y, 0.25f, 0.02f);
    engine->Destroy(ground);
    physics->Sync();
    ground->SetActive(false);
    ground->SetActive(true);
    for (int i = 0; i < 10; ++i) physics->OnPhysicsStep(*engine, engine->Time().fixedDeltaTime);
    EXPECT_LT(ball->Position().y, 0.2f);
}

TEST_F(PhysicsTest, ATriggerDestroyedInItsBeginCallInEndsAfterThatStepsCallIns) {
    Start();
    fb::GameObject* zone = Zone("Pickup", {0, 2}, {2, 1});
    Log(zone)->react = [&](CallInLog& self, const std::string& kind, fb::Collider2D&) {
        if (kind == "TriggerBegin") self.GetEngine().Destroy(&self.Object());
    };
    Log(Ball("Ball", {0, 3}, 0.25f));
    long endStep = -1, beginStep = -1;
    for (int i = 0; i < 40 && endStep < 0; ++i) {
        engine->Frame(3 * engine->Time().fixedDeltaTime);
        for (const auto& l : TakeLines()) {
            EXPECT_EQ(Kind(l).find("TriggerStay"), std::string::npos) << l;
            if (Kind(l) == "Ball:TriggerBegin:Pickup") beginStep = StepOf(l);
            if (Kind(l) == "Ball:TriggerEnd:Pickup") endStep = StepOf(l);
        }
    }
    ASSERT_GE(beginStep, 0);
    // Destruction requested by a call-in is taken over right after that step's call-ins.
    EXPECT_EQ(endStep, beginStep);
}

TEST_F(PhysicsTest, HeadOnHitReportsTheRelativeSpeedBeforeTheBounce) {
    Start();
    fb::GameObject* left = Ball("Left", {-2, 0}, 0.5f);
    fb::GameObject* right = Ball("Right", {2, 0}, 0.5f);
    for (auto* o : {left, right}) o->GetComponent<fb::RigidBody2D>()->gravityScale = 0;
    left->GetComponent<fb::RigidBody2D>()->SetVelocity({3, 0});
    right->GetComponent<fb::RigidBody2D>()->SetVelocity({-4, 0});
    CallInLog* l = Log(left);
    CallInLog* r = Log(right);
    Steps(60);
    ASSERT_EQ(l->contacts.size(), 1u);
    ASSERT_EQ(r->contacts.size(), 1u);
    const fb::Contact2D& cl = l->contacts[0];
    const fb::Contact2D& cr = r->contacts[0];
    EXPECT_NEAR(cl.relativeSpeed, 7.0f, 1e-4f);
    EXPECT_NEAR(cr.relativeSpeed, 7.0f, 1e-4f);
    EXPECT_NEAR(cl.relativeVelocity.x, -7.0f, 1e-4f);  // the other's velocity minus its own
    EXPECT_NEAR(cr.relativeVelocity.x, 7.0f, 1e-4f);
    EXPECT_NEAR(cl.normal.x, 1.0f, 1e-4f);  // from self towards the other
    EXPECT_NEAR(cr.normal.x, -1.0f, 1e-4f);
    EXPECT_EQ(cl.otherObject, right);
    // And the solver did bounce them after the report.
    EXPECT_LT(left->GetComponent<fb::RigidBody2D>()->Velocity().x, 0.0f);
}

TEST_F(PhysicsTest, ASpinningBallHitsAsHardAsItsCentreMoves) {
    // The strength of a hit is the bodies' linear velocities: spin adds nothing
    // (a ball rolling at 2.1 measured at its rim would hit at about 3).
    for (float spin : {0.0f, -240.0f, 240.0f, 1000.0f}) {
        SCOPED_TRACE(spin);
        Start();
        fb::GameObject* ball = Ball("Ball", {0, 0}, 0.5f);
        auto* body = ball->GetComponent<fb::RigidBody2D>();
        body->gravityScale = 0;
        body->SetVelocity({2.1f, 0.3f});
        body->SetAngularVelocity(spin);
        fb::GameObject* wall = Ball("Wall", {2, 0}, 0.5f, fb::RigidBody2D::BodyType::Static, "Default");
        CallInLog* l = Log(ball);
        Log(wall);
        Steps(60);
        ASSERT_EQ(l->contacts.size(), 1u);
        EXPECT_NEAR(l->contacts[0].relativeSpeed, std::hypot(2.1f, 0.3f), 1e-4f);
        EXPECT_NEAR(l->contacts[0].relativeVelocity.x, -2.1f, 1e-4f);
        engine.reset();
    }
}

TEST_F(PhysicsTest, HidingEitherSideOfAnOverlapEndsItAndShowingItBeginsAgain) {
    Start();
    Ground(0);
    fb::GameObject* zone = Zone("Door", {0, 0.5f}, {2, 2});
    Log(zone);
    fb::GameObject* ball = Ball("Ball", {0, 0.25f}, 0.25f);
    Log(ball);
    Steps(3);
    TakeLines();

    zone->SetActive(false);
    Steps(3);
    EXPECT_THAT(Kinds(TakeLines()), ElementsAre("Ball:TriggerEnd:Door"));  // the hidden side hears nothing
    zone->SetActive(true);
    Steps(1);
    EXPECT_THAT(Kinds(TakeLines()), ElementsAre("Door:TriggerBegin:Ball", "Ball:TriggerBegin:Door"));

    ball->SetActive(false);
    Steps(2);
    EXPECT_THAT(Kinds(TakeLines()), ElementsAre("Door:TriggerEnd:Ball"));
    // A switched-off collider overlaps nothing, though its object is shown.
    zone->GetComponent<fb::BoxCollider2D>()->SetEnabled(false);
    ball->SetActive(true);
    Steps(2);
    for (const auto& l : TakeLines()) EXPECT_EQ(l.find("Door"), std::string::npos) << l;
}

TEST_F(PhysicsTest, ATouchAreaOnALayerThatCollidesWithNothingIsFoundButNeverTriggers) {
    Start();
    fb::GameObject* ball = Ball("Ball", {0, 5}, 0.25f);
    ball->GetComponent<fb::RigidBody2D>()->gravityScale = 0;
    fb::GameObject* touch = engine->CreateObject("TouchController", ball);
    touch->SetLayer(engine->LayerIndex("Touch"));
    auto* area = touch->AddComponent<fb::CircleCollider2D>();
    area->radius = 2;
    area->isTrigger = true;
    Log(touch);
    Log(Zone("Fire", {1.5f, 5}, {1, 1}));  // inside the touch area, clear of the ball
    Steps(5);
    EXPECT_THAT(TakeLines(), IsEmpty());
    std::vector<fb::Collider2D*> hits = physics->OverlapPoint({-1.5f, 5});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], area);
    // The trigger weighs nothing: a unit impulse on a unit mass gives unit speed.
    auto* body = ball->GetComponent<fb::RigidBody2D>();
    EXPECT_EQ(area->AttachedRigidBody(), body);
    body->AddImpulse({0, 1});
    EXPECT_NEAR(body->Velocity().y, 1.0f, 1e-6f);
}

TEST_F(PhysicsTest, RollingAlongATerrainOfManySegmentsBeginsOneContact) {
    Start();
    Log(Ground(0, -20, 20, 80));
    fb::GameObject* ball = Ball("Ball", {-15, 0.3f}, 0.25f);
    ball->GetComponent<fb::RigidBody2D>()->SetVelocity({8, 0});
    Steps(150);
    EXPECT_GT(ball->Position().x, 0.0f);  // it crossed dozens of joints
    EXPECT_THAT(TakeLines(), ElementsAre(::testing::StartsWith("Ground:ContactBegin:Ball@")));
}

}  // namespace
}  // namespace fbtest
