// The goal in view and the way out of a stuck run: the opening tour from the portal back to
// the ball (and what skips it), the arrow at the screen's edge towards a portal out of view,
// and the canvas's restart button.

#include <cmath>

#include "game/globals/GameGlobals.h"
#include "game/level/LevelIntro.h"
#include "game/level/PortalArrow.h"
#include "platform/camera/Camera.h"
#include "platform/input/InputState.h"
#include "platform/ui/Button.h"
#include "tests/unit/level/LevelTestSupport.h"

namespace leveltest {
namespace {

using game::GameGlobals;

// The rim is a circle 1.9 across, so the portal reaches 0.95 to each side of x. That width decides
// when part of it counts as in view.
json PortalAt(float x, float y) {
    return {{"name", "Portal"},
            {"position", {x, y, 0}},
            {"components", json::array({{{"type", "Portal"}}})},
            {"children", json::array({{{"name", "Rim"},
                                       {"components", json::array({{{"type", "SpriteRenderer"},
                                                                    {"shape", "Circle"},
                                                                    {"size", {1.9, 1.9}}}})}}})}};
}

// The arrow as the level manager's template carries it: a world object with its look.
json Arrow(const std::string& keepClearOf = "") {
    // The margins return in the expected pixels of the arrow test: 1280 - 50 = 1230 at the right,
    // 720 - 100 = 620 at the top. The child with the sprite starts inactive, so a test that finds
    // it active knows the component switched it on.
    return {{"name", "PortalArrow"},
            {"components", json::array({{{"type", "PortalArrow"},
                                         {"EdgeMargin", 50},
                                         {"TopMargin", 100},
                                         {"BobSeconds", 0},
                                         {"KeepClearOf", keepClearOf}}})},
            {"children", json::array({{{"name", "Arrow"},
                                       {"active", false},
                                       {"components", json::array({{{"type", "SpriteRenderer"}}})}}})}};
}

// StartLevel builds the scene with a portal, an arrow, the tour and the keys. The other helpers
// then read or steer that scene, so they need a started one, and Intro and TheArrow dereference
// what they find without a check.
class GoalTest : public LevelTest {
protected:
    // Level 3 with its portal far to the right of the ball at (0, 0.6), the tour 0.5 s + 1 s.
    void StartLevel(bool intros, fb::Vec2 portal = {30, 0.6f}, json manager = {{"LevelNumber", 3}},
                    const std::string& keepClearOf = "") {
        // This must be set before Start, which already runs the first frame. The flag is static
        // and keeps its value for later scenes.
        GameGlobals::PlayLevelIntros = intros;
        SceneOptions options;
        options.manager = std::move(manager);
        // The right edge lies beyond the default portal at 30, so the camera can centre on it. It
        // stops a portal further out, such as the one at 60.
        options.edgeBottomRight = {40, -5};
        options.managerComponents = json::array({{{"type", "LevelIntro"}, {"HoldSeconds", 0.5}, {"TravelSeconds", 1}},
                                                 {{"type", "LevelKeys"}}});
        options.objects = json::array({PortalAt(portal.x, portal.y), Arrow(keepClearOf)});
        Start(options);
    }
    float CameraX() { return MainCamera().Object().Position().x; }
    // The camera held at the ball's spawn spot.
    void HoldCamera() {
        // With following on, the manager would move the camera away from the position set next.
        FieldOf<bool>(Manager(), "_cameraFollow") = false;
        MainCamera().Object().SetPosition({0, 0.6f, -10});
        // The arrow is placed from the camera's position, so it needs a frame after the move.
        Frames(1, 0.02);
    }
    game::LevelIntro& Intro() { return *Manager().Object().GetComponent<game::LevelIntro>(); }
    game::PortalArrow& TheArrow() { return *engine->FindComponent<game::PortalArrow>(true); }
    // Queue only stores the event, and the frame after it hands the key to the game. The 0.02 s of
    // that frame count towards a running tour.
    void Key(const std::string& name) {
        fb::InputEvent e;
        e.kind = fb::InputEventKind::Key;
        e.text = name;
        engine->Input().Queue(e);
        Frames(1, 0.02);
    }
};

// The checks sit at 0, 0.4, 1.0 and 1.6 s. With a hold of 0.5 s and a travel of 1 s, that is the
// start, still holding, half way through the travel, and 0.1 s past the end at 1.5 s.
TEST_F(GoalTest, ALevelOpensOnItsPortalAndTravelsBackToTheBall) {
    StartLevel(true);
    EXPECT_TRUE(Intro().Running());
    EXPECT_FLOAT_EQ(CameraX(), 30) << "the first frame shows the portal";
    Run(0.4f);
    EXPECT_FLOAT_EQ(CameraX(), 30) << "it stays there a moment";
    Run(0.6f);
    EXPECT_GT(CameraX(), 1);
    EXPECT_LT(CameraX(), 29) << "half way back";
    Run(0.6f);
    EXPECT_FALSE(Intro().Running());
    EXPECT_NEAR(CameraX(), 0, 0.01f) << "it ends on the ball";
    Run(1);
    EXPECT_NEAR(CameraX(), 0, 0.01f) << "and the camera follows the ball from there";
}

TEST_F(GoalTest, APortalAtTheEdgeIsShownAsFarAsTheEdgesLetTheCamera) {
    // The level's right edge is at 40 and the camera's centre stops exactly there, 20 short of the
    // portal.
    StartLevel(true, {60, 0.6f});
    EXPECT_FLOAT_EQ(CameraX(), 40);
}

TEST_F(GoalTest, AKeyOrATapSkipsTheTourAndTheKeyDoesNothingElse) {
    StartLevel(true);
    // At 0.7 s the tour is 0.2 s into its travel, so the key interrupts a moving camera.
    Run(0.7f);
    Key("r");
    EXPECT_FALSE(Intro().Running());
    EXPECT_NEAR(CameraX(), 0, 0.01f) << "straight back on the ball";
    EXPECT_FALSE(GameGlobals::SceneToLoad.has_value()) << "the R that skipped did not restart";
    Key("r");
    EXPECT_EQ(GameGlobals::SceneToLoad.value_or(""), "Level3") << "the next one does";

    StartLevel(true);
    // At 0.3 s the camera still rests on the portal, so this half covers a skip during the hold.
    Run(0.3f);
    // Only the press is queued, with no release, so the press alone has to end the tour.
    engine->Input().QueueDown(0, {640, 500});
    Frames(1, 0.02);
    EXPECT_FALSE(Intro().Running());
    EXPECT_NEAR(CameraX(), 0, 0.01f);
}

TEST_F(GoalTest, NoTourUnlessAskedForInANumberedLevelWhosePortalIsOutOfView) {
    // Each row changes one condition of the setup that does run a tour in the first test. The
    // endless row still has LevelNumber 3, because the scene's defaults are merged with these
    // fields, so IsEndless alone must prevent the tour.
    const struct {
        const char* what;
        bool intros;
        fb::Vec2 portal;
        json manager;
    } cases[] = {
        {"not asked for (a replay)", false, {30, 0.6f}, {{"LevelNumber", 3}}},
        {"the portal in view from the start", true, {5, 0.6f}, {{"LevelNumber", 3}}},
        {"the endless course", true, {30, 0.6f}, {{"IsEndless", true}}},
        {"no counters (the level list)", true, {30, 0.6f}, {{"LevelNumber", 3}, {"ShowUICounters", false}}},
    };
    for (const auto& c : cases) {
        StartLevel(c.intros, c.portal, c.manager);
        EXPECT_FALSE(Intro().Running()) << c.what;
        EXPECT_FLOAT_EQ(CameraX(), 0) << c.what;
    }
}

TEST_F(GoalTest, TheArrowPointsFromTheScreensEdgeToAPortalOutOfView) {
    // Each portal is 30 units from the held camera at (0, 0.6) along one axis, so the other pixel
    // coordinate stays at the middle, 640 or 360. Screen y grows upwards. In the last row the menu
    // begins at 1160, and the margin of 50 gives 1110.
    const struct {
        fb::Vec2 portal;
        std::string keepClearOf;
        float rotation;   // degrees
        fb::Vec2 pixels;  // where it stands: 50 from the sides and the bottom, 100 from the top
    } cases[] = {
        {{30, 0.6f}, "", 0, {1230, 360}},
        {{-30, 0.6f}, "", 180, {50, 360}},
        {{0, 30.6f}, "", 90, {640, 620}},
        {{0, -29.4f}, "", -90, {640, 50}},
        {{30, 0.6f}, "SlideMenuPanel", 0, {1110, 360}},  // left of the open power-up menu (1160 to 1280)
    };
    for (const auto& c : cases) {
        StartLevel(false, c.portal, {{"LevelNumber", 3}}, c.keepClearOf);
        UntilBallShown();
        // This works on the current scene only, so it is repeated after every StartLevel.
        HoldCamera();
        ASSERT_TRUE(TheArrow().Showing()) << c.portal.x << ", " << c.portal.y;
        fb::GameObject& arrow = TheArrow().Object();
        EXPECT_TRUE(arrow.FindChild("Arrow")->ActiveSelf());
        // The remainder makes equal angles compare equal: 270 against -90 differs by 360, which
        // leaves 0.
        EXPECT_NEAR(std::remainder(arrow.Rotation() - c.rotation, 360.0f), 0, 0.01f) << c.portal.x << ", " << c.portal.y;
        const fb::Vec2 at = MainCamera().WorldToScreen(arrow.Position());
        EXPECT_NEAR(at.x, c.pixels.x, 0.5f) << c.portal.x << ", " << c.portal.y;
        EXPECT_NEAR(at.y, c.pixels.y, 0.5f) << c.portal.x << ", " << c.portal.y;
        // One canvas unit is one pixel at the fixture's reference size, at any zoom.
        EXPECT_NEAR(arrow.LocalScale().x * MainCamera().PixelsPerUnit(), 1, 1e-4f);
    }
}

// The rim's near side is at 12 - 0.95 = 11.05. Moving the camera to x = 4 brings it within 7.05 of
// the centre. Following is still off from HoldCamera, so the new position stays.
TEST_F(GoalTest, TheArrowHidesOnceThePortalIsInView) {
    StartLevel(false, {12, 0.6f});
    UntilBallShown();
    HoldCamera();
    EXPECT_TRUE(TheArrow().Showing()) << "the portal's edge is out of view";
    MainCamera().Object().SetPosition({4, 0.6f, -10});
    Frames(1, 0.02);
    EXPECT_FALSE(TheArrow().Showing()) << "part of it is on screen";
    EXPECT_FALSE(TheArrow().Object().FindChild("Arrow")->ActiveSelf());

    // A scene without a portal gives the arrow nothing to point at, and it has to stay hidden.
    SceneOptions noPortal;
    noPortal.objects = json::array({Arrow()});
    Start(noPortal);
    UntilBallShown();
    EXPECT_FALSE(TheArrow().Showing());
}

TEST_F(GoalTest, TheRestartButtonPlaysAgainOnlyInARunThatIsPlayed) {
    // This has to come before Start, which writes its own TestCanvas only if there is none. The
    // root must be called Canvas, because Canvas() searches by that name.
    WriteTemplate("TestCanvas",
                  {{"name", "Canvas"},
                   {"components", json::array({{{"type", "Canvas"}}})},
                   {"children", json::array({{{"name", "RestartButton"},
                                              {"components", json::array({{{"type", "RectTransform"}}, {{"type", "Button"}}})}}})}});
    SceneOptions options;
    options.manager = {{"LevelNumber", 3}};
    Start(options);
    UntilBallShown();
    // The reference belongs to the current engine. The second Start replaces that engine, so the
    // button is looked up again afterwards.
    fb::GameObject& restart = *Canvas().FindChild("RestartButton");
    EXPECT_TRUE(restart.ActiveSelf());
    restart.GetComponent<fb::Button>()->Click();
    EXPECT_EQ(GameGlobals::SceneToLoad.value_or(""), "Level3");

    // The level list has a level manager without a run: neither the button nor R restarts it.
    GameGlobals::SceneToLoad.reset();
    options.manager = {{"LevelNumber", 0}, {"ShowUICounters", false}};
    Start(options);
    EXPECT_FALSE(Canvas().FindChild("RestartButton")->ActiveSelf());
    // Restart is called directly, so the refusal is shown to lie in the manager and not in the
    // button or the key handling.
    Manager().Restart();
    EXPECT_FALSE(GameGlobals::SceneToLoad.has_value());
}

}  // namespace
}  // namespace leveltest
