// Bodies and colliders following their objects, and their settings at run time.

#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/EdgeCollider2D.h"
#include "platform/physics/PolygonCollider2D.h"
#include "tests/support/FieldAccess.h"
#include "tests/unit/physics/PhysicsTestSupport.h"

namespace fbtest {
namespace {

using BodyType = fb::RigidBody2D::BodyType;

// The body is asleep when its object is moved, so the move and the new velocity must also bring it
// back into the simulation.
TEST_F(PhysicsTest, MovingABodysObjectTeleportsTheBodyAndKeepsItsVelocity) {
    Start();
    Ground(0);
    fb::GameObject* ball = Ball("Ball", {0, 0.25f}, 0.25f);
    auto* body = ball->GetComponent<fb::RigidBody2D>();
    Steps(60);
    ASSERT_FALSE(body->IsAwake());
    ball->SetPosition({5, 3, 1});
    body->SetVelocity({2, 0});
    Steps(1);
    // One step of the velocity on top of the new position: 5 + 2 * 0.02 = 5.04. The lower y shows
    // that gravity acted in that same step.
    EXPECT_NEAR(ball->Position().x, 5.04f, 1e-4f);
    EXPECT_LT(ball->Position().y, 3.0f);
    EXPECT_EQ(ball->Position().z, 1.0f);  // depth is the object's own
    Steps(100);
    EXPECT_NEAR(ball->Position().y, 0.25f, 0.02f);
}

TEST_F(PhysicsTest, ABodyThatFallsAsleepLeavesItsObjectWhereItStopped) {
    Start();
    // Drifting slower than Box2D's sleep limit: it still moves in the step in which
    // it falls asleep, and the object must get that last move too.
    fb::GameObject* ball = Ball("Ball", {0, 0}, 0.25f);
    auto* rb = ball->GetComponent<fb::RigidBody2D>();
    rb->gravityScale = 0;
    rb->SetVelocity({0.005f, 0});
    // The cap turns a body that never sleeps into a failed assertion below instead of an endless
    // loop.
    int steps = 0;
    while (rb->IsAwake() && steps++ < 1000) Steps(1);
    ASSERT_FALSE(rb->IsAwake());
    EXPECT_GT(ball->Position().x, 0.0f);
    // Compared exactly: an object left one step behind its body would differ by 0.005 * 0.02 =
    // 0.0001, which a loose tolerance could hide.
    EXPECT_EQ(ball->Position().xy(), rb->WorldCenterOfMass());
}

TEST_F(PhysicsTest, AChildsColliderMovesWithTheBodyAboveIt) {
    Start();
    Ground(0);
    fb::GameObject* body = engine->CreateObject("Body");
    body->SetPosition({0, 4, 0});
    auto* rb = body->AddComponent<fb::RigidBody2D>();
    // Without rotation the foot stays straight below the body, so the two heights can be compared.
    rb->fixedRotation = true;
    fb::GameObject* foot = engine->CreateObject("Foot", body);
    foot->SetLocalPosition({0, -1, 0});
    foot->SetLocalScale({2, 2, 1});
    auto* circle = foot->AddComponent<fb::CircleCollider2D>();
    circle->radius = 0.25f;  // 0.5 at the foot's scale
    Steps(150);
    EXPECT_EQ(circle->AttachedRigidBody(), rb);
    // The foot's circle reaches 1 + 0.5 below the body's origin, so on ground at 0 the body rests
    // at 1.5 and the foot's centre at 0.5.
    EXPECT_NEAR(body->Position().y, 1.5f, 0.02f);
    EXPECT_NEAR(foot->Position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, ACollidersBodyFollowsItsObjectsParent) {
    Start();
    fb::GameObject* cart = engine->CreateObject("Cart");
    cart->SetPosition({0, 10, 0});
    auto* rb = cart->AddComponent<fb::RigidBody2D>();
    rb->gravityScale = 0;
    fb::GameObject* crate = engine->CreateObject("Crate");
    crate->SetPosition({5, 10, 0});
    auto* box = crate->AddComponent<fb::BoxCollider2D>();
    Steps(1);
    EXPECT_EQ(box->AttachedRigidBody(), nullptr);
    crate->SetParent(cart, true);
    // Checked before another step runs: the new parent's body must take over the collider as soon
    // as SetParent returns.
    EXPECT_EQ(box->AttachedRigidBody(), rb);
    rb->SetVelocity({0, -5});
    Steps(10);
    // Ten steps last 0.2 s, and at -5 units a second the cart sinks by 1, from 10 to 9. Gravity is
    // off for it, so nothing else adds to that.
    EXPECT_NEAR(box->Bounds().center.y, 9.0f, 1e-3f);  // carried by the cart's body
    crate->SetParent(nullptr, true);
    EXPECT_EQ(box->AttachedRigidBody(), nullptr);
    // The crate was 5 to the side of the cart and stays there after leaving it, so detaching keeps
    // its place in the world.
    EXPECT_NEAR(box->Bounds().center.x, 5.0f, 1e-3f);
}

TEST_F(PhysicsTest, ACollidersOrderOnItsObjectDoesNotMatter) {
    Start();
    fb::GameObject* o = engine->CreateObject("Box");
    o->SetPosition({0, 5, 0});
    // The collider exists first without a body above it and has to join the one added afterwards.
    auto* box = o->AddComponent<fb::BoxCollider2D>();  // before its body
    auto* rb = o->AddComponent<fb::RigidBody2D>();
    Steps(10);
    EXPECT_EQ(box->AttachedRigidBody(), rb);
    EXPECT_LT(o->Position().y, 5.0f);
}

TEST_F(PhysicsTest, AColliderWithoutABodyFollowsItsObjectAndWakesWhatItLeaves) {
    Start();
    fb::GameObject* platform = engine->CreateObject("Platform");
    platform->SetLayer(engine->LayerIndex("TerrainLayer"));
    platform->AddComponent<fb::BoxCollider2D>()->size = {2, 1};
    // The platform's top is at 0.5, so a ball of radius 0.25 rests with its centre at 0.75.
    fb::GameObject* ball = Ball("Ball", {0, 0.75f}, 0.25f);
    Steps(80);
    ASSERT_FALSE(ball->GetComponent<fb::RigidBody2D>()->IsAwake());
    // Nothing touches the ball here. Unless losing its support wakes it, it would go on sleeping
    // in mid-air.
    platform->SetPosition({10, 0, 0});
    Steps(30);
    EXPECT_LT(ball->Position().y, 0.0f);  // the sleeping ball fell
    // The mask keeps the rays to the terrain layer, so a collider on another layer cannot answer
    // in the platform's place.
    uint32_t terrain = 1u << engine->LayerIndex("TerrainLayer");
    EXPECT_TRUE(physics->Raycast({10, 5}, {0, -1}, 10, terrain));
    EXPECT_FALSE(physics->Raycast({0, 5}, {0, -1}, 4, terrain));
}

TEST_F(PhysicsTest, ARadiusChangedAtRunTimeTakesEffectAtOnce) {
    Start();
    Ground(0);
    fb::GameObject* ball = Ball("Ball", {0, 0.25f}, 0.25f);
    auto* circle = ball->GetComponent<fb::CircleCollider2D>();
    Steps(60);
    ASSERT_FALSE(ball->GetComponent<fb::RigidBody2D>()->IsAwake());
    // The point is 0.4 from the centre: outside a radius of 0.25, inside one of 0.5.
    EXPECT_FALSE(circle->OverlapPoint({0.4f, 0.25f}));
    circle->radius = 0.5f;
    EXPECT_TRUE(circle->OverlapPoint({0.4f, 0.25f}));  // before any step: hit tests see it
    // The grown circle now reaches 0.25 below the ground, so the sleeping ball must wake and be
    // pushed up until its centre is at 0.5.
    Steps(60);
    EXPECT_NEAR(ball->Position().y, 0.5f, 0.02f);
}

// Settings reach the world only when they change: through the field table (as scene
// files and tests write them), in code, or edited in place; rewriting a setting with
// its own value leaves a sleeping body asleep.
TEST_F(PhysicsTest, SettingsWrittenAnyWayApplyOnlyWhenTheyChange) {
    Start();
    fb::GameObject* ground = Ground(0);
    fb::GameObject* ball = Ball("Ball", {0, 0.25f}, 0.25f);
    auto* circle = ball->GetComponent<fb::CircleCollider2D>();
    auto* rb = ball->GetComponent<fb::RigidBody2D>();
    Steps(60);
    ASSERT_FALSE(rb->IsAwake());

    // Three writes that change nothing: a plain assignment, a self-assignment and one through the
    // field table.
    circle->radius = 0.25f;
    circle->friction = circle->friction;
    FieldOf<fb::Watched<float>>(*rb, "mass") = 1.0f;
    Steps(1);
    EXPECT_FALSE(rb->IsAwake()) << "unchanged settings rebuilt something";

    // The same route as the mass above, but with a new value, so this time the ball must wake and
    // rise.
    FieldOf<fb::Watched<float>>(*circle, "radius") = 0.5f;
    Steps(60);
    EXPECT_NEAR(ball->Position().y, 0.5f, 0.02f);

    // Edit() hands out the points for changing in place, and the values change only after it has
    // returned, so the change has to be noticed later than the call. With the line at -1, a ball
    // of radius 0.5 rests at -0.5.
    auto& line = ground->GetComponent<fb::EdgeCollider2D>()->points.Edit();
    for (fb::Vec2& p : line) p.y = -1;
    Steps(60);
    EXPECT_NEAR(ball->Position().y, -0.5f, 0.02f);
}

TEST_F(PhysicsTest, KinematicMoveArrivesInOneStepAndPushes) {
    Start();
    fb::GameObject* pusher = engine->CreateObject("Pusher");
    auto* rb = pusher->AddComponent<fb::RigidBody2D>();
    rb->bodyType = BodyType::Kinematic;
    pusher->AddComponent<fb::BoxCollider2D>();
    fb::GameObject* ball = Ball("Ball", {0.8f, 0}, 0.25f);
    ball->GetComponent<fb::RigidBody2D>()->gravityScale = 0;
    CallInLog* log = Log(ball);
    rb->MovePosition({1, 0});
    Steps(1);
    EXPECT_EQ(pusher->Position().x, 1.0f);
    EXPECT_EQ(pusher->Position().y, 0.0f);
    // The speed that carries out the move must be gone after its step; at 50 units a second, the
    // five steps below would take the pusher 5 units further.
    EXPECT_EQ(rb->Velocity().x, 0.0f);
    Steps(5);
    EXPECT_EQ(pusher->Position().x, 1.0f);  // it stays where it was moved
    EXPECT_GT(ball->Position().x, 1.5f);
    ASSERT_FALSE(log->contacts.empty());
    EXPECT_NEAR(log->contacts[0].relativeSpeed, 50.0f, 1e-3f);  // 1 unit in one 0.02 s step
}

TEST_F(PhysicsTest, VelocitySpinAndImpulsesAreReadableAndWakeTheBody) {
    Start();
    Ground(0);
    fb::GameObject* ball = Ball("Ball", {0, 0.25f}, 0.25f);
    auto* rb = ball->GetComponent<fb::RigidBody2D>();
    // A mass other than 1 tells an impulse from a change of velocity: 4 / 2 gives 2, read back
    // before any step runs.
    rb->mass = 2;
    Steps(60);
    ASSERT_FALSE(rb->IsAwake());
    rb->AddImpulse({0, 4});
    EXPECT_TRUE(rb->IsAwake());
    EXPECT_NEAR(rb->Velocity().y, 2.0f, 1e-6f);  // impulse over mass
    rb->SetAngularVelocity(90);
    EXPECT_NEAR(rb->AngularVelocity(), 90.0f, 1e-3f);
    Steps(1);
    EXPECT_GT(ball->Position().y, 0.25f);
    // Spin is in degrees per second, so one step turns the ball by 90 * 0.02 = 1.8 degrees.
    EXPECT_NEAR(ball->Rotation(), 90.0f * 0.02f, 0.05f);
    rb->SetVelocity({});
    rb->SetAngularVelocity(0);
    EXPECT_EQ(rb->Velocity(), fb::Vec2{});
}

TEST_F(PhysicsTest, FieldsChangedAtRunTimeApplyAtTheNextStep) {
    Start();
    fb::GameObject* ball = Ball("Ball", {0, 10}, 0.25f);
    auto* rb = ball->GetComponent<fb::RigidBody2D>();
    Steps(1);
    rb->gravityScale = 0;
    // Clears the speed gained in the first step, so any speed found below would come from gravity
    // still acting.
    rb->SetVelocity({});
    Steps(10);
    EXPECT_NEAR(rb->Velocity().y, 0.0f, 1e-6f);
    rb->bodyType = BodyType::Static;
    // Set while the body is static, where it must not move it; it has to count once the body is
    // dynamic again, or the last check would find the ball still hanging.
    rb->gravityScale = 1;
    float y = ball->Position().y;
    Steps(10);
    EXPECT_EQ(ball->Position().y, y);
    rb->bodyType = BodyType::Dynamic;
    Steps(10);
    EXPECT_LT(ball->Position().y, y);
}

TEST_F(PhysicsTest, IgnoredLayerPairsPassThroughEachOther) {
    Start();
    Ground(0);
    // Both balls start at the same height with the same radius, so their layers decide which one
    // the ground stops.
    fb::GameObject* solid = Ball("Solid", {-2, 1}, 0.25f, BodyType::Dynamic, "Ball");
    fb::GameObject* ghost = Ball("Ghost", {2, 1}, 0.25f, BodyType::Dynamic, "Ghost");
    Steps(60);
    EXPECT_NEAR(solid->Position().y, 0.25f, 0.02f);
    EXPECT_LT(ghost->Position().y, -1.0f);
}

TEST_F(PhysicsTest, AConcavePolygonIsSolidWhereItIsFilledOnly) {
    Start();
    Ground(0);
    fb::GameObject* l = engine->CreateObject("L");
    l->SetPosition({0, 3, 0});
    auto* poly = l->AddComponent<fb::PolygonCollider2D>();
    poly->points = {{0, 0}, {2, 0}, {2, 0.5f}, {0.5f, 0.5f}, {0.5f, 2}, {0, 2}};  // clockwise-safe L
    // The L's centre of mass lies about 0.68 from its left edge, well over the 2 wide foot, so it
    // lands upright without tipping.
    l->AddComponent<fb::RigidBody2D>();
    Steps(120);
    EXPECT_NEAR(l->Position().y, 0.0f, 0.05f);  // resting on its foot
    // The object's origin is the L's lower left corner. Adding local points to it works only
    // because the shape has not turned: the first point is in the foot, the second in the upright.
    fb::Vec2 base = l->Position().xy();
    EXPECT_TRUE(poly->OverlapPoint(base + fb::Vec2{1.5f, 0.25f}));
    EXPECT_TRUE(poly->OverlapPoint(base + fb::Vec2{0.25f, 1.5f}));
    EXPECT_FALSE(poly->OverlapPoint(base + fb::Vec2{1.5f, 1.5f}));  // the notch
}

TEST_F(PhysicsTest, ABodyShownAgainStartsAtRest) {
    Start();
    fb::GameObject* ball = Ball("Ball", {0, 10}, 0.25f);
    auto* rb = ball->GetComponent<fb::RigidBody2D>();
    Steps(30);
    // Makes sure there is a speed to lose before the ball is hidden.
    ASSERT_LT(rb->Velocity().y, -5.0f);
    ball->SetActive(false);
    Steps(1);
    ball->SetPosition({0, 10, 0});
    ball->SetActive(true);
    // Read before the next step, so the old falling speed must already be gone when the object is
    // shown.
    EXPECT_EQ(rb->Velocity(), fb::Vec2{});
    // Hiding and showing must not leave a second body behind in the world.
    EXPECT_EQ(physics->BodyCount(), 1);
}

}  // namespace
}  // namespace fbtest
