// The camera: zoom within its limits with the touch area kept the same on screen, the
// follow of the ball up to the level's edges, a pan that stops it, and CameraMove.

#include "game/globals/GameGlobals.h"
#include "platform/camera/Camera.h"
#include "platform/gestures/PanGesture.h"
#include "platform/gestures/ScaleGesture.h"
#include "platform/gestures/TransformFollower.h"
#include "platform/input/InputState.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/RigidBody2D.h"
#include "tests/unit/level/LevelTestSupport.h"

namespace leveltest {
namespace {

// Sets up a level, changes the camera through gestures, the ball's position or the pointer, and
// checks size, position and touch radius after the frames have run. Zoom and pan tests mostly
// raise the gesture's event straight on the component found on the main camera; the drag and
// pointer tests queue raw input instead. Scene options take effect only if filled in before Start,
// and the follow tests wait for the ball to be shown before they place anything. Private state is
// read by field name through FieldOf, so renaming such a field breaks these tests.
fb::ScaleGesture& Scale(LevelTest& t) { return *t.MainCamera().GetComponent<fb::ScaleGesture>(); }
fb::PanGesture& Pan(LevelTest& t) { return *t.MainCamera().GetComponent<fb::PanGesture>(); }

// The event's arguments are empty, so a listener can learn the factor only from the gesture
// itself. The field therefore has to be written before the event is raised.
void ReportScale(LevelTest& t, float d) {
    FieldOf<float>(Scale(t), "_deltaScale") = d;
    Scale(t).Scaled.Raise(Scale(t), fb::EventArgs{});
}

TEST_F(LevelTest, ZoomStepsStayWithinTheLimitsAndKeepTheTouchAreaOnScreen) {
    struct Case {
        float size, d, expected;
    };
    // The expected size is (2 - d) x size held between 5 and 12. For size 8, d 0.75 gives 1.25 x 8
    // = 10; for size 12, d 0.5 gives 18, which is cut to 12; for size 6, d 2.5 gives -3, which
    // becomes 5.
    const Case cases[] = {
        {6, 1, 6},       // no change
        {6, 2, 5},       // (2 - d) x size <= 0: the closest zoom
        {6, 2.5f, 5},
        {8, 1.25f, 6},   // spreading zooms in
        {8, 0.75f, 10},  // pinching zooms out
        {12, 0.5f, 12},  // already farthest
        {5, 1.5f, 5},    // already closest
    };
    Start();
    MainCamera().Object().SetLocalScale({2, 2, 1});  // as if the follower had scaled it
    for (const Case& c : cases) {
        MainCamera().size = c.size;
        ReportScale(*this, c.d);
        EXPECT_FLOAT_EQ(MainCamera().size, c.expected) << c.size << " x " << c.d;
        EXPECT_FLOAT_EQ(TouchArea().radius, c.expected / 5 * 1.5f);
        // The odd scale is set once, before the loop, so the first case shows that it is reset
        // even when the size does not change.
        EXPECT_EQ(MainCamera().Object().LocalScale(), fb::Vec3(1, 1, 1));
    }
    MainCamera().size = 8;
    ReportScale(*this, 0.75f);
    EXPECT_FLOAT_EQ(TouchArea().radius, 2 * 1.5f);  // size 10: twice the designed radius
}

// A screen narrower than the reference shape shows as much of the level's width; zooms keep
// their limits in those terms, and the touch area its share of the screen.
TEST_F(LevelTest, APortraitScreenShowsTheLevelsWidthAtEveryZoom) {
    SceneOptions options;
    options.cameraSize = 6;
    options.screenWidth = 720;
    options.screenHeight = 1280;
    Start(options);
    const float fit = (1280.0f / 720) / (720.0f / 1280);
    EXPECT_FLOAT_EQ(MainCamera().size, 6 * fit);
    EXPECT_FLOAT_EQ(TouchArea().radius, 6.0f / 5 * 1.5f);
    ReportScale(*this, 0.5f);  // (2 - 0.5) x 6 = 9
    EXPECT_FLOAT_EQ(MainCamera().size, 9 * fit);
    ReportScale(*this, 0.5f);  // 13.5, beyond the farthest
    EXPECT_FLOAT_EQ(MainCamera().size, 12 * fit);
    // Turned to landscape: the same zoom, no fit.
    engine->SetScreenSize(1280, 720);
    Frames(1);
    EXPECT_FLOAT_EQ(MainCamera().size, 12);
    engine->SetScreenSize(1920, 1080);
    Frames(1);
    EXPECT_FLOAT_EQ(MainCamera().size, 12) << "a wider screen already shows the width";
}

TEST_F(LevelTest, WithoutCountersTheScaleGestureChangesNothing) {
    SceneOptions options;
    options.manager = {{"ShowUICounters", false}};
    options.cameraSize = 7;
    Start(options);
    // With the gesture at work this would zoom to 1.5 x 7 = 10.5. The radius of 2.1 still matches
    // size 7, so it is sized at start-up without the counters too.
    ReportScale(*this, 0.5f);
    EXPECT_EQ(MainCamera().size, 7.0f);
    EXPECT_FLOAT_EQ(TouchArea().radius, 7.0f / 5 * 1.5f);
}

TEST_F(LevelTest, SetUpSizesTheTouchAreaForTheCameraAndTheGestures) {
    SceneOptions options;
    options.cameraSize = 6;
    Start(options);
    EXPECT_FLOAT_EQ(TouchArea().radius, 6.0f / 5 * 1.5f);
    // The base stays at the designed 1.5 while the live radius is already 1.8; scaling from the
    // live one would add up over repeated zooms.
    EXPECT_EQ(FieldOf<float>(Manager(), "_ballTouchColliderBaseRadius"), 1.5f);
    EXPECT_EQ(MainCamera().GetComponent<fb::TransformFollower>()->speed, 20.0f);
    EXPECT_EQ(Pan(*this).movementThreshold, 0.5f);
    EXPECT_EQ(Scale(*this).scalingThreshold, 0.5f);
    EXPECT_EQ(Scale(*this).minPointsDistance, 0.5f);
}

TEST_F(LevelTest, TheFollowClosesThreeTimesTheFrameTimeOfTheDistance) {
    Start();
    UntilBallShown();
    MainCamera().Object().SetPosition({-4, 2, -10});
    const fb::Vec3 ball = BallObject().Position();
    Frames(1, 1.0 / 60.0);
    const fb::Vec3 c = MainCamera().Object().Position();
    EXPECT_NEAR(c.x, -4 + (ball.x + 4) * 0.05f, 1e-4);
    // The ball may still be falling, so its height is read after the frame and the tolerance is
    // wider than for x. The share covered is 3 x 1/60 = 0.05.
    EXPECT_NEAR(c.y, 2 + (BallObject().Position().y - 2) * 0.05f, 2e-3);
    EXPECT_EQ(c.z, -10);
    // A frame of a third of a second lands on the ball; a paused one does not move.
    engine->SetTimeScale(0);
    Frames(1, 1.0 / 3.0);
    EXPECT_EQ(MainCamera().Object().Position(), c);
    engine->SetTimeScale(1);
    // Here the share is 3 x 1/3 = 1, the whole distance in one frame.
    Frames(1, 1.0 / 3.0);
    EXPECT_NEAR(MainCamera().Object().Position().x, BallObject().Position().x, 1e-4);
}

TEST_F(LevelTest, TheFollowStopsAtTheLevelsEdges) {
    SceneOptions options;
    // The top left corner gives the smallest x and the largest y, the bottom right corner the
    // largest x and the smallest y.
    options.edgeTopLeft = {-2, 1};
    options.edgeBottomRight = {2, -1};
    Start(options);
    UntilBallShown();
    BallObject().SetPosition({15, 0.6f, 0});
    Run(3);
    EXPECT_NEAR(BallObject().Position().x, 15, 0.05);
    EXPECT_EQ(MainCamera().Object().Position().x, 2.0f);
    // Only x is held at an edge; the ball's height lies between -1 and 1, so y goes on following
    // it.
    EXPECT_NEAR(MainCamera().Object().Position().y, 0.5, 0.05);
    BallObject().SetPosition({-15, 0.6f, 0});
    MainCamera().Object().SetPosition({0, 30, -10});  // even a camera put outside comes back in
    Run(3);
    EXPECT_EQ(MainCamera().Object().Position().x, -2.0f);
    EXPECT_LE(MainCamera().Object().Position().y, 1.0f);
}

TEST_F(LevelTest, APanStartStopsTheFollowUntilTheNextLaunch) {
    Start();
    UntilBallShown();
    MainCamera().Object().SetPosition({-4, 2, -10});
    // Only the start of a pan is raised, with no movement after it, so a camera that stays put
    // shows the follow is off.
    Pan(*this).PanStarted.Raise(Pan(*this), fb::EventArgs{});
    EXPECT_FALSE(FieldOf<bool>(Manager(), "_cameraFollow"));
    Run(1);
    EXPECT_EQ(MainCamera().Object().Position(), fb::Vec3(-4, 2, -10));
    Fire();
    EXPECT_TRUE(FieldOf<bool>(Manager(), "_cameraFollow"));
    Run(0.1f);
    EXPECT_GT(MainCamera().Object().Position().x, -4);
}

TEST_F(LevelTest, ADragThatStartsOnTheBallAimsAndDoesNotPanTheCamera) {
    Start();
    UntilBallShown();
    Run(1);  // the ball settles on the ground
    // The point is taken after the ball has settled; taken earlier, the press could miss it.
    const fb::Vec2 onBall = MainCamera().WorldToScreen(BallObject().Position());
    auto drag = [this](fb::Vec2 from, fb::Vec2 to) {
        engine->Input().QueueDown(0, from);
        Frames(1);
        for (int i = 1; i <= 10; ++i) {
            // Ten equal moves with a frame after each let the gestures see a gradual drag; for the
            // first drag each step is 12 by 6 pixels.
            engine->Input().QueueMove(0, from + (to - from) * (static_cast<float>(i) / 10));
            Frames(1);
        }
        engine->Input().QueueUp(0);
        Frames(1);
    };
    drag(onBall, onBall - fb::Vec2{120, 60});
    EXPECT_EQ(FieldOf<int>(Manager(), "_jumpsCount"), 1);
    EXPECT_TRUE(FieldOf<bool>(Manager(), "_cameraFollow"));
    // No pan distance waits in the follower, so the drag went to the aim alone.
    EXPECT_EQ(MainCamera().GetComponent<fb::TransformFollower>()->PendingMove(), fb::Vec2{});
    // A drag on the empty sky pans the view and stops the follow.
    drag({200, 650}, {400, 650});
    EXPECT_FALSE(FieldOf<bool>(Manager(), "_cameraFollow"));
    EXPECT_EQ(FieldOf<int>(Manager(), "_jumpsCount"), 1);
}

TEST_F(LevelTest, CameraMoveDriftsWithThePointerFromTheLowerHalfOfAnOddScreen) {
    SceneOptions options;
    options.screenWidth = 1281;
    options.screenHeight = 721;
    options.objects = json::array({{{"name", "Drifter"},
                                    {"position", {1, 2, 3}},
                                    {"components", json::array({{{"type", "CameraMove"}}})}}});
    Start(options);
    fb::GameObject& drifter = *Find("Drifter");
    auto pointAt = [&](fb::Vec2 p) {
        engine->Input().QueueMove(fb::InputState::kMousePointer, p);
        Frames(1);
        return drifter.Position();
    };
    // Half of 1281 by 721 is rounded down to 640 by 360, and a pointer there gives no drift at
    // all; a middle of 640.5 would already shift the object.
    EXPECT_EQ(pointAt({640, 360}), fb::Vec3(1, 2, 3));
    const fb::Vec3 moved = pointAt({740, 310});
    // The pointer is 100 pixels right of the middle and 50 below it, which moves the object by 1
    // and -0.5, a hundredth of a unit per pixel.
    EXPECT_FLOAT_EQ(moved.x, 2);
    EXPECT_FLOAT_EQ(moved.y, 1.5f);
    EXPECT_EQ(moved.z, 3);
}

}  // namespace
}  // namespace leveltest
