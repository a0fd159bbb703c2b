// Buttons and batteries opening their door, teleport points, rotators.

#include <cmath>

#include "game/objects/DoorTrigger.h"
#include "game/objects/Rotation2D.h"
#include "game/objects/TeleportPoint.h"
#include "platform/anim/Animator.h"
#include "platform/physics/RigidBody2D.h"
#include "tests/unit/objects/ObjectsTestSupport.h"

namespace objtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Trigger = game::DoorTrigger;

// Only the tests that pass this let bodies fall; the others move the ball by setting its velocity.
constexpr fb::Vec2 kGravity{0, -9.81f};

// The difference of two angles, within half a turn.
float AngleBetween(float a, float b) { return std::remainder(a - b, 360.0f); }

// The trigger comes in by value, so the caller's json is untouched. The door is found by the name
// "Door", so a scene that uses this needs an object of that name, and two triggers may share it.
json WithDoor(json trigger) {
    trigger["components"] = json::array({{{"type", "DoorTrigger"}, {"Door", {{"object", "Door"}}}}});
    return trigger;
}

// A ball's child that reaches further than the ball itself: it is part of the ball's
// body, yet it is not the ball.
json Bumper(float radius) {
    return {{"name", "Bumper"},
            {"layer", "Ball"},
            {"components", json::array({{{"type", "CircleCollider2D"}, {"radius", radius}, {"isTrigger", true}}})}};
}

class DoorsTest : public ObjectsTest {
protected:
    Trigger& TriggerOf(const std::string& path) { return Comp<Trigger>(path); }
    // This reads the animator's flag, which changes as soon as the door is told to open. The
    // door's position follows only as frames run, so the two are tested apart.
    bool DoorClosed() { return Comp<fb::Animator>("Door").GetBool("IsClosed"); }
    bool Shown(const std::string& path) { return Get(path).ActiveSelf(); }
};

TEST_F(DoorsTest, AButtonOpensTheDoorAtTheFirstTouchOnly) {
    Start(json::array({Ground(-10, 10, -1), WithDoor(At("DoorButton", "Button", {0, -0.75f})),
                       At("Door", "Door", {4, 0.5f})}),
          {.gravity = kGravity, .ballAt = {0, 1.5f}});
    EXPECT_TRUE(Shown("Button/InactiveState"));
    EXPECT_FALSE(Shown("Button/ActiveState"));
    EXPECT_TRUE(DoorClosed());

    // The ball has a radius of 0.5 and drops from 1.5 to its resting height of -0.5. Two units
    // take about 0.64 s, and 60 steps of 0.02 s give it 1.2 s.
    Steps(60);
    EXPECT_EQ(TriggerOf("Button").State, Trigger::TriggerStates::Active);
    EXPECT_FALSE(Shown("Button/InactiveState"));
    EXPECT_TRUE(Shown("Button/ActiveState"));
    EXPECT_FALSE(DoorClosed());
    // Taking the sounds also empties the record, so the later check sees only what came after.
    // Here the door's sound is counted rather than matched alone, because the ball's landing may
    // add others.
    std::vector<std::string> sounds = TakeSounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "Door"), 1);
    // The door's animation slides it open.
    Frames(60);
    EXPECT_NEAR(Get("Door").Position().y, 3.5, 1e-3);

    // Off and on again: nothing more.
    TheBall().Object().SetPosition({-5, -0.5f, 0});
    // At this height the ball already rests on the ground, so moving it off and on makes no
    // landing sound that would spoil the empty list expected below.
    Steps(10);
    TheBall().Object().SetPosition({0, -0.5f, 0});
    Steps(10);
    EXPECT_THAT(TakeSounds(), IsEmpty());
    EXPECT_EQ(TriggerOf("Button").State, Trigger::TriggerStates::Active);
}

TEST_F(DoorsTest, AButtonShowsItsUnpressedLookOnCreationWhateverTheScene) {
    json button = WithDoor(At("DoorButton", "Button", {0, 5}));
    // The scene asks for the reverse of the unpressed look, so the checks pass only if creation
    // sets both children itself.
    button["overrides"] = {{"InactiveState", {{"active", false}}}, {"ActiveState", {{"active", true}}}};
    Start(json::array({button, At("Door", "Door", {4, 5})}));
    EXPECT_TRUE(Shown("Button/InactiveState"));
    EXPECT_FALSE(Shown("Button/ActiveState"));
}

TEST_F(DoorsTest, ABatteryChargesOnlyForAnElectricBallEvenOneRestingOnItAlready) {
    Start(json::array({Ground(-10, 10, -1), WithDoor(At("Battery", "Battery", {0, -0.35f})),
                       At("Door", "Door", {4, 0.5f})}),
          {.gravity = kGravity, .ballAt = {0, -0.5f}});
    Steps(150);  // 3 s of resting: the body falls asleep
    // Sleep is the hard part of this case: the ball touched the battery long ago and no longer
    // moves, so the charge can't rely on a new contact or on an awake body.
    EXPECT_FALSE(Body().IsAwake());
    EXPECT_EQ(TriggerOf("Battery").State, Trigger::TriggerStates::Inactive);
    EXPECT_FALSE(Shown("Battery/Charged"));
    EXPECT_TRUE(DoorClosed());
    EXPECT_THAT(TakeSounds(), IsEmpty());

    TheBall().ActivateStateElectricball();
    // Changing the ball's state does not charge the battery by itself; the trigger notices it in
    // the next physics step.
    EXPECT_EQ(TriggerOf("Battery").State, Trigger::TriggerStates::Inactive);
    Steps(1);
    EXPECT_EQ(TriggerOf("Battery").State, Trigger::TriggerStates::Active);
    EXPECT_TRUE(Shown("Battery/Charged"));
    EXPECT_FALSE(DoorClosed());
    EXPECT_THAT(TakeSounds(), ElementsAre("Door"));
    Steps(20);
    EXPECT_THAT(TakeSounds(), IsEmpty());

    // An Electric ball arriving charges it at the first touch.
    Start(json::array({Ground(-10, 10, -1), WithDoor(At("Battery", "Battery", {0, -0.35f})),
                       At("Door", "Door", {4, 0.5f})}),
          {.gravity = kGravity, .ballAt = {0, 3}});
    TheBall().ActivateStateElectricball();
    bool charged = false;
    for (int i = 0; i < 60 && !charged; ++i) {
        Steps(1);
        charged = TriggerOf("Battery").State == Trigger::TriggerStates::Active;
        // The charge comes in the step the ball's own shape reaches the battery's area.
        if (charged) {
            // The limit comes to 1.05, while the ball starts at 3. A battery that charged as soon
            // as the ball turned Electric, before any contact, would fail here.
            EXPECT_LT(TheBall().Object().Position().y, 0.3f + 0.5f + 0.25f);
        }
    }
    EXPECT_TRUE(charged);
}

TEST_F(DoorsTest, OnlyTheBallsOwnObjectPressesAndOtherBodiesDoNot) {
    json box = Block("Box", {3, 1}, {0.6f, 0.6f}, "Objects", false, json::array({{{"type", "RigidBody2D"}}}));
    Start(json::array({Ground(-10, 10, -1), WithDoor(At("DoorButton", "Button", {0, -0.75f})),
                       WithDoor(At("DoorButton", "BoxButton", {3, -0.75f})), At("Door", "Door", {8, 0.5f}), box}),
          {.gravity = kGravity, .ballAt = {0, 0.95f}, .ballChildren = json::array({Bumper(1.0f)})});
    // The bumper reaches the button's area first; the ball itself only some steps later.
    int steps = 0, bumperInside = 0;
    while (TriggerOf("Button").State == Trigger::TriggerStates::Inactive && steps < 60) {
        // Counted before the step, with a margin of 0.1 below the area's top, so that a bumper
        // merely grazing the edge is not taken as proof.
        if (TheBall().Object().Position().y - 1.0f < -0.35f - 0.1f) ++bumperInside;
        Steps(1);
        ++steps;
    }
    EXPECT_EQ(TriggerOf("Button").State, Trigger::TriggerStates::Active);
    EXPECT_GE(bumperInside, 3) << "steps with the bumper well inside and the button not pressed";
    EXPECT_LT(TheBall().Object().Position().y - 0.5f, -0.35f) << "the ball's own shape pressed it";
    Steps(60);
    EXPECT_EQ(TriggerOf("BoxButton").State, Trigger::TriggerStates::Inactive) << "a box is not the ball";
}

TEST_F(DoorsTest, TriggersWithoutTheirPiecesOrWithOddTypesSkipWhatIsMissing) {
    // A plain trigger area with no door and none of the children that show a state. It reaches
    // from -1.1 to -0.1 in height, so a ball resting at -0.5 overlaps it.
    auto area = [](const std::string& name, float x, json trigger) {
        json o = Block(name, {x, -0.6f}, {1, 1}, "Triggers", true, json::array({trigger}));
        return o;
    };
    Start(json::array({Ground(-20, 20, -1),
                       area("NoDoor", 0, {{"type", "DoorTrigger"}}),
                       area("BareBattery", 3, {{"type", "DoorTrigger"}, {"Type", "Battery"}}),
                       area("Zero", 6, {{"type", "DoorTrigger"}, {"Type", 0}}),
                       area("Three", 9, {{"type", "DoorTrigger"}, {"Type", 3}})}),
          {.gravity = kGravity, .ballAt = {0, 0}});
    // The ball must be Electric for the bare battery to charge; the trigger without a type is
    // pressed by it all the same.
    TheBall().ActivateStateElectricball();
    // The areas are 3 apart, while ball and area overlap only within 1 of each other's centre, so
    // the ball is in one at a time.
    for (float x : {0.0f, 3.0f, 6.0f, 9.0f}) {
        TheBall().Object().SetPosition({x, -0.5f, 0});
        Steps(5);
    }
    EXPECT_EQ(TriggerOf("NoDoor").State, Trigger::TriggerStates::Active);
    EXPECT_EQ(TriggerOf("BareBattery").State, Trigger::TriggerStates::Active);
    EXPECT_EQ(TriggerOf("Zero").State, Trigger::TriggerStates::Inactive);
    EXPECT_EQ(TriggerOf("Three").State, Trigger::TriggerStates::Inactive);
}

// ---- teleport points -------------------------------------------------------------------

json Pair(fb::Vec2 a, fb::Vec3 b) {
    json first = At("TeleportPoint", "A", a, {{"components", json::array({{{"type", "TeleportPoint"}, {"DestinationPoint", {{"object", "B"}}}}})}});
    json second = At("TeleportPoint", "B", {b.x, b.y},
                     {{"components", json::array({{{"type", "TeleportPoint"}, {"DestinationPoint", {{"object", "A"}}}}})}});
    // The template call takes only a flat position, so the depth is added afterwards. The first
    // test uses it to check that the ball takes over the destination's z too.
    second["position"] = {b.x, b.y, b.z};
    return json::array({first, second});
}

class TeleportTest : public ObjectsTest {
protected:
    game::TeleportPoint& Point(const std::string& name) { return Comp<game::TeleportPoint>(name); }
    // Steps until `done` holds (at most `limit`); the number taken.
    template <class F>
    int StepUntil(F done, int limit = 100) {
        // The condition is tested before the first step, so the result is 0 if it already holds.
        // Reaching the limit is not reported as a failure, so callers must check the condition
        // again.
        int n = 0;
        while (!done() && n < limit) {
            Steps(1);
            ++n;
        }
        return n;
    }
    bool Flames() { return Get("Ball/Fireball").ActiveSelf(); }
};

TEST_F(TeleportTest, TheBallArrivesAtRestAndIsNotSentBackUntilItLeavesAndReturns) {
    // With steps of 0.02 s, the slow ball moves 0.04 per step and the fast one 0.5, which covers
    // both a gentle entry and one deep into the area.
    for (float speed : {2.0f, 25.0f}) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        json objects = Pair({3, 0}, {-6, 4, 0.5f});
        // A wall inside the first point's area: a fast ball that is moved right after the
        // step it entered in never reaches it; one step later it would.
        objects.push_back(Block("Wall", {3.4f, 0}, {0.2f, 4}));
        Start(objects);
        Body().SetVelocity({speed, 0});
        // The spin is there so that the check for zero angular velocity after the jump has
        // something to detect.
        Body().SetAngularVelocity(720);
        // The flag is raised on the point of arrival, not on the one that was entered. It keeps B
        // from sending the ball straight back while the ball is still inside.
        const int steps = StepUntil([&] { return Point("B").IsTeleporting; });
        ASSERT_TRUE(Point("B").IsTeleporting);
        EXPECT_EQ(TheBall().Object().Position(), (fb::Vec3{-6, 4, 0.5f}));
        EXPECT_EQ(Body().Velocity(), (fb::Vec2{0, 0}));
        EXPECT_EQ(Body().AngularVelocity(), 0);
        EXPECT_FALSE(Point("A").IsTeleporting);
        EXPECT_THAT(TakeSounds(), ElementsAre("Teleport"));
        EXPECT_GT(steps, 0);

        // It stays at the destination: no speed, no trip back, the wall never touched.
        Steps(30);
        EXPECT_NEAR(TheBall().Object().Position().x, -6, 1e-4);
        EXPECT_NEAR(TheBall().Object().Position().y, 4, 1e-4);
        EXPECT_TRUE(Point("B").IsTeleporting);
        EXPECT_THAT(TakeSounds(), IsEmpty()) << "no bounce, no second jump";

        // Out of B's area: the guard is cleared. Back in: off to A.
        Body().SetVelocity({0, 10});
        StepUntil([&] { return !Point("B").IsTeleporting; });
        EXPECT_FALSE(Point("B").IsTeleporting);
        EXPECT_GT(TheBall().Object().Position().y, 4 + 1.0f);
        // The guard is clear by now, so this entry counts as a new one and the trip goes the other
        // way, with A's flag raised in turn.
        Body().SetVelocity({0, -10});
        StepUntil([&] { return Point("A").IsTeleporting; });
        EXPECT_TRUE(Point("A").IsTeleporting);
        EXPECT_EQ(TheBall().Object().Position(), (fb::Vec3{3, 0, 0}));
        EXPECT_EQ(Body().Velocity(), (fb::Vec2{0, 0}));
        EXPECT_THAT(TakeSounds(), ElementsAre("Teleport"));
    }
}

TEST_F(TeleportTest, AFireBallsFlamesAreHiddenByTheJumpAndBackAtTheNextExit) {
    Start(Pair({3, 0}, {-6, 4, 0}));
    TheBall().ActivateStateFireball();
    EXPECT_TRUE(Flames());
    Body().SetVelocity({8, 0});
    StepUntil([&] { return Point("B").IsTeleporting; });
    EXPECT_FALSE(Flames()) << "hidden by the jump";
    // The jump moves the ball, but leaving A's area is only noticed in the following step, and
    // that exit brings the flames back.
    Steps(1);  // the ball has left A's area
    EXPECT_TRUE(Flames());

    // Any other state shows no flames either way.
    Start(Pair({3, 0}, {-6, 4, 0}));
    TheBall().ActivateStateSpikeball();
    Body().SetVelocity({8, 0});
    // Forty steps at 0.16 each are ample for reaching A, and looking after each one would catch
    // flames that show only briefly at the jump or the exit.
    for (int i = 0; i < 40; ++i) {
        Steps(1);
        EXPECT_FALSE(Flames());
    }
    EXPECT_TRUE(Point("B").IsTeleporting);
}

TEST_F(TeleportTest, OnlyTheBallClearsTheGuard) {
    json objects = Pair({3, 0}, {-6, 0, 0});
    // In B's area, clear of the arriving ball.
    objects.push_back(Block("Crate", {-6.45f, 0.45f}, {0.1f, 0.1f}, "Objects", false,
                            json::array({{{"type", "RigidBody2D"}, {"gravityScale", 0}}})));
    Start(objects);
    Body().SetVelocity({8, 0});
    StepUntil([&] { return Point("B").IsTeleporting; });
    ASSERT_TRUE(Point("B").IsTeleporting);
    // Moving the crate away makes a body other than the ball leave the area, which must not clear
    // the guard.
    Get("Crate").SetPosition({-6, 6, 0});
    Steps(10);
    EXPECT_TRUE(Point("B").IsTeleporting);
    EXPECT_NEAR(TheBall().Object().Position().x, -6, 0.05);
}

TEST_F(TeleportTest, APointWithoutADestinationOrPointingAtItselfDoesNothing) {
    json lone = At("TeleportPoint", "Lone", {3, 0});
    json self = At("TeleportPoint", "Self", {7, 0},
                   {{"components", json::array({{{"type", "TeleportPoint"}, {"DestinationPoint", {{"object", "Self"}}}}})}});
    Start(json::array({lone, self}));
    Body().SetVelocity({10, 0});
    // Sixty steps are 1.2 s, so at speed 10 an undisturbed ball covers 12 units and passes both
    // points. A jump or a stop would show in the final position.
    Steps(60);
    EXPECT_NEAR(TheBall().Object().Position().x, 12, 0.05) << "rolled straight through both";
    EXPECT_FALSE(Point("Lone").IsTeleporting);
    EXPECT_FALSE(Point("Self").IsTeleporting);
    EXPECT_THAT(TakeSounds(), IsEmpty());
}

TEST_F(TeleportTest, AShapeBelowTheBallIsNotTheBall) {
    Start(Pair({3, 0}, {-6, 4, 0}), {.ballChildren = json::array({Bumper(1.5f)})});
    Body().SetVelocity({4, 0});
    // The bumper overlaps A's area from x = 0.9 on, the ball's own shape from 1.9.
    float before = 0;
    StepUntil([&] {
        // Returning before the position is stored keeps the last one from before the jump;
        // afterwards the ball is already at B. One step covers 0.08, which the tolerance of 0.1
        // below allows for.
        if (Point("B").IsTeleporting) return true;
        before = TheBall().Object().Position().x;
        return false;
    });
    ASSERT_TRUE(Point("B").IsTeleporting);
    EXPECT_GT(before, 1.9f - 0.1f);
    EXPECT_EQ(TheBall().Object().Position(), (fb::Vec3{-6, 4, 0}));
    EXPECT_THAT(TakeSounds(), ElementsAre("Teleport"));
}

// ---- rotators ----------------------------------------------------------------------------

TEST_F(ObjectsTest, RotatorsTurnTheirWayAndOnlySomeStopWhilePaused) {
    auto rotator = [](const std::string& name, json direction, bool canPause) {
        return Plain(name, {0, 0},
                     json::array({{{"type", "Rotation2D"}, {"Direction", direction}, {"Speed", 90}, {"CanPause", canPause}}}));
    };
    Start(json::array({rotator("Clockwise", "Clockwise", true), rotator("Anti", "AntiClockWise", true),
                       rotator("Always", "Clockwise", false), rotator("Odd", 7, true),
                       At("Rotator", "Rotator", {5, 0})}),
          {.withBall = false});
    // Positive angles turn anticlockwise, so clockwise is stored as a factor of -1.
    EXPECT_EQ(FieldOf<float>(Comp<game::Rotation2D>("Clockwise"), "_direction"), -1);
    Frames(60);
    EXPECT_NEAR(AngleBetween(Get("Clockwise").Rotation(), -90), 0, 1e-3) << "a quarter turn clockwise in a second";
    EXPECT_NEAR(AngleBetween(Get("Anti").Rotation(), 90), 0, 1e-3);
    EXPECT_NEAR(AngleBetween(Get("Always").Rotation(), -90), 0, 1e-3);
    EXPECT_NEAR(AngleBetween(Get("Odd").Rotation(), 90), 0, 1e-3) << "an unknown direction turns anticlockwise";
    EXPECT_NEAR(AngleBetween(Get("Rotator").Rotation(), -45), 0, 1e-3);

    // At a time scale of 0, the rotators that can pause hold their angle. The other one runs on
    // real time and turns a further 90 degrees, from -90 to -180.
    engine->SetTimeScale(0);
    Frames(60);
    EXPECT_NEAR(AngleBetween(Get("Clockwise").Rotation(), -90), 0, 1e-3);
    EXPECT_NEAR(AngleBetween(Get("Anti").Rotation(), 90), 0, 1e-3);
    EXPECT_NEAR(AngleBetween(Get("Always").Rotation(), -180), 0, 1e-3) << "real time goes on";

    // Many turns later it is still within one turn, on the same angle.
    engine->SetTimeScale(1);
    // Forty seconds at 90 degrees each make 3600 degrees, ten whole turns, so the angle should be
    // -90 again. The wider tolerance leaves room for rounding summed over 2400 frames.
    Frames(60 * 40);
    EXPECT_NEAR(AngleBetween(Get("Clockwise").Rotation(), -90), 0, 0.05);
    // AngleBetween ignores whole turns, so the stored angle needs its own range check to show that
    // it doesn't keep growing.
    EXPECT_GE(Get("Clockwise").LocalRotation(), -180);
    EXPECT_LE(Get("Clockwise").LocalRotation(), 180);
}

}  // namespace
}  // namespace objtest
