// The joystick's stick and the world touches it switches; the frame-rate label.

#include "game/globals/GameGlobals.h"
#include "game/menus/FPSCounter.h"
#include "game/menus/Joystick.h"
#include "game/menus/OKCancelPanel.h"
#include "platform/ui/UiText.h"
#include "tests/unit/menus/MenusTestSupport.h"

namespace menustest {
namespace {

// StartStick has to run before anything else here, because it fills both the stick pointer and the
// rest point. The tests then call the stick's drag handlers directly, so no pointer has to hit the
// stick on screen.
class JoystickTest : public MenusTest {
protected:
    void StartStick() {
        // The manager is in the scene for its OKCancelDialog template, which gives the tests a
        // dialog to open while the stick is held.
        Start(json::array({{{"template", "Joystick"}},
                           {{"name", "Manager"},
                            {"components", json::array({{{"type", "MainMenuManager"},
                                                         {"OKCancelDialog", {{"template", "OKCancelPanel"}}}}})}}}));
        stick = Find<game::Joystick>();
        ASSERT_NE(stick, nullptr);
        rest = {stick->Object().Position().x, stick->Object().Position().y};
    }
    // The offset counts from the rest point taken after the first frame, not from the knob's
    // present place, so repeated drags do not add up.
    void DragTo(fb::Vec2 offset) {
        fb::UiPointerArgs a;
        a.position = {rest.x + offset.x, rest.y + offset.y};
        stick->OnJoystickDrag(a);
    }
    game::Joystick* stick = nullptr;
    fb::Vec2 rest;
};

// The finger at (200, 0) is cut to the radius of 75. At (30, 40) it lies sqrt(900 + 1600) = 50
// away, inside the radius, and keeps its distance; the direction is (-30/50, -40/50) = (-0.6,
// -0.8). (0, -75) lies exactly on the radius and is not shortened.
TEST_F(JoystickTest, DirectionPointsAwayFromTheKnobAndDeflectionStopsAtTheRadius) {
    StartStick();
    const struct {
        fb::Vec2 finger;
        float distanceAfterFrame;
        fb::Vec2 direction;
    } cases[] = {{{200, 0}, 75, {-1, 0}}, {{30, 40}, 50, {-0.6f, -0.8f}}, {{0, -75}, 75, {0, 1}}};
    for (const auto& c : cases) {
        stick->OnJoystickStartDrag();
        DragTo(c.finger);
        // The clamp happens in the frame, so the distance is read after one has run.
        Frames(1);
        EXPECT_NEAR(stick->CalculateDistance(), c.distanceAfterFrame, 1e-3);
        EXPECT_NEAR(stick->CalculateDirection().x, c.direction.x, 1e-4);
        EXPECT_NEAR(stick->CalculateDirection().y, c.direction.y, 1e-4);
        // Letting go resets distance and direction at once, with no frame between, so each case
        // starts from a stick at rest.
        stick->OnJoystickEndDrag();
        EXPECT_EQ(stick->CalculateDistance(), 0);
        EXPECT_EQ(stick->CalculateDirection().x, 0);
    }
    // Before the frame's clamp, the drag itself may stand farther out.
    stick->OnJoystickStartDrag();
    DragTo({200, 0});
    EXPECT_NEAR(stick->CalculateDistance(), 200, 1e-3);
    // The knob eases towards the finger, not at once, and sits at depth 0.
    Frames(1);
    const float x = stick->Object().Position().x - rest.x;
    // After one frame the knob must have left the rest point but not yet reached the clamped 75.
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 75);
    EXPECT_EQ(stick->Object().Position().z, 0);
}

TEST_F(JoystickTest, HoldingSwitchesWorldTouchesOffAndLettingGoNeverUnderAnOpenPanel) {
    StartStick();
    stick->OnJoystickStartDrag();
    EXPECT_FALSE(TouchLayerOn());
    stick->OnJoystickEndDrag();
    EXPECT_TRUE(TouchLayerOn());

    stick->OnJoystickStartDrag();
    auto* dialog = Find<game::OKCancelPanel>();
    // The panel opens during the hold, so two holders now want world touches off. Ending the drag
    // gives up one of them, and Hide gives up the other and brings the touches back.
    dialog->Show("?");
    stick->OnJoystickEndDrag();
    EXPECT_FALSE(TouchLayerOn());  // the panel still wants the world off
    dialog->Hide();
    EXPECT_TRUE(TouchLayerOn());
}

TEST_F(JoystickTest, SwitchingTheJoystickOffReleasesItsDrag) {
    StartStick();
    int ends = 0;
    // DragEnd must come once from SetEnabled itself: no OnJoystickEndDrag call and no frame follow
    // before the count is checked.
    stick->DragEnd.Add([&](game::Joystick&, const fb::EventArgs&) { ++ends; });
    stick->OnJoystickStartDrag();
    DragTo({50, 0});
    stick->SetEnabled(false);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(stick->IsDragging());
    EXPECT_TRUE(TouchLayerOn());
    EXPECT_EQ(stick->CalculateDistance(), 0);
}

TEST_F(JoystickTest, TheFrameRateLabelCountsRealTimeAndSkipsEmptyFrames) {
    Start(json::array({{{"name", "Hud"},
                        {"components", json::array({{{"type", "Canvas"}}})},
                        {"children", json::array({UiElement("Fps", {100, 20}, {200, 30},
                                                            {{{"type", "UiText"}}, {{"type", "FPSCounter"}}})})}},
                       {{"name", "Bare"}, {"components", json::array({{{"type", "FPSCounter"}}})}}}));
    // The argument true takes in inactive objects too, which is needed because both counters have
    // already switched their objects off.
    auto counters = engine->FindComponents<game::FPSCounter>(true);
    ASSERT_EQ(counters.size(), 2u);
    // SHOW_FPS is off: both switched their objects off; the one without a label said so.
    EXPECT_FALSE(Object("Hud/Fps")->ActiveSelf());
    EXPECT_FALSE(counters[1]->Enabled());
    game::FPSCounter* fps = counters[0];
    fps->CountFrame(0);  // no length, no rate
    // Ten frames of 0.05 s make 0.5 s, and 10 / 0.5 = 20. Had the empty frame been counted as
    // well, 11 / 0.5 would give 22.
    for (int i = 0; i < 10; ++i) fps->CountFrame(0.05f);
    EXPECT_EQ(Object("Hud/Fps")->GetComponent<fb::UiText>()->text, "20.00 FPS");
    // A pause (time scale 0) does not change real frame times.
    engine->SetTimeScale(0);
    // Twenty frames of 0.025 s again make 0.5 s, so 40. The earlier frames must have left the
    // count by then: all 30 over 1 s would read 30.
    for (int i = 0; i < 20; ++i) fps->CountFrame(0.025f);
    EXPECT_EQ(Object("Hud/Fps")->GetComponent<fb::UiText>()->text, "40.00 FPS");
}

}  // namespace
}  // namespace menustest
