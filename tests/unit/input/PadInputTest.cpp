// The gamepad in the input state and from SDL: the stick's dead zone, presses within a
// frame, B as the way back, the menu's claim, and hot-plugged controllers that let go of
// everything when they leave.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/input/sdl/SdlInput.h"

namespace fbtest {
namespace {

using fb::PadAxis;
using fb::PadButton;
using ::testing::ElementsAre;

// The dead zone works on the length of the stick's vector and not on each axis, so the direction
// is kept.
TEST(PadInputTest, TheStickDeadZoneReadsZeroThenSpreadsTheRestOfTheTravel) {
    struct Case {
        fb::Vec2 raw;
        fb::Vec2 reading;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Beyond 0.2 the length becomes (length - 0.2) / 0.8, at most 1. For 0.21 that is 0.01 / 0.8 =
    // 0.0125. For (-0.36, 0.48) the length 0.6 becomes 0.5, so both parts are scaled by 0.5 / 0.6.
    // A NaN on one axis zeroes both, even though the other holds a usable 0.5.
    const Case cases[] = {
        {{0, 0}, {0, 0}},
        {{0.15f, -0.1f}, {0, 0}},         // resting a little off centre
        {{0.2f, 0}, {0, 0}},              // the edge: no jump
        {{0.21f, 0}, {0.0125f, 0}},       // just past it: barely anything
        {{0.6f, 0}, {0.5f, 0}},           // half of the travel beyond the dead zone
        {{0, -1}, {0, -1}},               // full deflection
        {{-0.36f, 0.48f}, {-0.3f, 0.4f}},  // 0.6 long at an angle: 0.5 long, same direction
        {{1, 1}, {0.70710677f, 0.70710677f}},  // a square gate's corner is no more than full
        {{nan, 0.5f}, {0, 0}},
    };
    for (const Case& c : cases) {
        const fb::Vec2 r = fb::StickWithDeadZone(c.raw);
        EXPECT_NEAR(r.x, c.reading.x, 1e-5) << c.raw.x << ", " << c.raw.y;
        EXPECT_NEAR(r.y, c.reading.y, 1e-5) << c.raw.x << ", " << c.raw.y;
    }
}

// Queued changes become visible at BeginFrame. "Pressed" tells of a press since the frame before,
// "held" of the state after the last change, so a quick tap is pressed but not held.
TEST(PadInputTest, PressesHeldButtonsAndAxesByFrame) {
    fb::InputState input;
    input.QueuePadButton(PadButton::A, true);
    input.QueuePadButton(PadButton::A, false);  // down and up between two frames
    input.QueuePadButton(PadButton::DpadLeft, true);
    input.QueuePadAxis(PadAxis::LeftX, 5);  // out of range: clamped
    // Triggers run from 0 to 1, so -1 is raised to 0, while the stick's 5 is cut to 1.
    input.QueuePadAxis(PadAxis::RightTrigger, -1);
    input.BeginFrame(1);
    EXPECT_TRUE(input.PadPressed(PadButton::A)) << "a press shorter than a frame still counts";
    EXPECT_FALSE(input.PadHeld(PadButton::A));
    EXPECT_TRUE(input.PadPressed(PadButton::DpadLeft));
    EXPECT_TRUE(input.PadHeld(PadButton::DpadLeft));
    EXPECT_FLOAT_EQ(input.PadAxisValue(PadAxis::LeftX), 1);
    EXPECT_FLOAT_EQ(input.PadAxisValue(PadAxis::RightTrigger), 0);
    EXPECT_FLOAT_EQ(input.LeftStick().x, 1);

    input.QueuePadButton(PadButton::DpadLeft, true);  // a repeat of a held button is no new press
    input.BeginFrame(2);
    EXPECT_FALSE(input.PadPressed(PadButton::DpadLeft));
    EXPECT_TRUE(input.PadHeld(PadButton::DpadLeft));
    EXPECT_FLOAT_EQ(input.PadAxisValue(PadAxis::LeftX), 1) << "an axis keeps its reading until it moves";

    // Values outside the known buttons and axes must be dropped when queued and answered with
    // false when asked for.
    input.QueuePadButton(PadButton::Count, true);  // nothing of ours
    input.QueuePadAxis(static_cast<PadAxis>(-1), 1);
    input.BeginFrame(3);
    EXPECT_FALSE(input.PadPressed(PadButton::Count));
}

// The B button is turned into an "escape" key event, so code that listens for that key needs no
// pad handling of its own.
TEST(PadInputTest, BIsEscapeOncePerPress) {
    fb::InputState input;
    input.QueuePadButton(PadButton::B, true);
    input.BeginFrame(1);
    EXPECT_TRUE(input.KeyDown("escape"));
    // Exactly one event: the press appears as the key and as nothing else in the list.
    ASSERT_EQ(input.Events().size(), 1u);
    EXPECT_EQ(input.Events()[0].kind, fb::InputEventKind::Key);
    EXPECT_EQ(input.Events()[0].text, "escape");
    input.BeginFrame(2);
    EXPECT_FALSE(input.KeyDown("escape")) << "held, it does not repeat";
    // Release and press fall between the same two frames, so B is down in both; the new press must
    // still count.
    input.QueuePadButton(PadButton::B, false);
    input.QueuePadButton(PadButton::B, true);
    input.BeginFrame(3);
    EXPECT_TRUE(input.KeyDown("escape"));
    // An advert over the game takes the press with everything else.
    input.QueuePadButton(PadButton::B, false);
    input.QueuePadButton(PadButton::B, true);
    input.BeginFrame(4);
    // Swallow comes after BeginFrame, since it clears what the current frame has already
    // delivered.
    input.Swallow();
    EXPECT_FALSE(input.KeyDown("escape"));
    EXPECT_FALSE(input.PadPressed(PadButton::B));
}

// The claim covers the direction buttons, and A only when the argument is true. BeginFrame drops
// it, so a menu has to claim again every frame and a closed menu cannot keep the pad.
TEST(PadInputTest, TheMenusClaimLastsOneFrame) {
    fb::InputState input;
    input.BeginFrame(1);
    input.ClaimPadForMenu(false);
    EXPECT_TRUE(input.PadClaimedByMenu(PadButton::DpadUp));
    EXPECT_TRUE(input.PadClaimedByMenu(PadButton::DpadRight));
    EXPECT_FALSE(input.PadClaimedByMenu(PadButton::A)) << "A stays the ball's while nothing is highlighted";
    EXPECT_FALSE(input.PadClaimedByMenu(PadButton::B));
    input.ClaimPadForMenu(true);
    EXPECT_TRUE(input.PadClaimedByMenu(PadButton::A));
    input.BeginFrame(2);
    EXPECT_FALSE(input.PadClaimedByMenu(PadButton::DpadUp));
    EXPECT_FALSE(input.PadClaimedByMenu(PadButton::A));
}

class SdlPadTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdl.openController = [this](int index) {
            opened.push_back(index);
            // -1 reports that the pad could not be opened.
            return index < 0 ? -1 : 100 + index;
        };
        sdl.closeController = [this](int instance) { closed.push_back(instance); };
    }
    bool Send(const SDL_Event& e) { return sdl.Translate(e, screen, input); }
    // In SDL the meaning of "which" depends on the event: a device index when a pad is added, an
    // instance id when it is removed and in button and axis events. Hence the tests add 0 but
    // remove 100.
    static SDL_Event Device(Uint32 type, int which) {
        SDL_Event e{};
        e.type = type;
        e.cdevice.which = which;
        return e;
    }
    static SDL_Event Button(Uint32 type, int which, Uint8 button) {
        SDL_Event e{};
        e.type = type;
        e.cbutton.which = which;
        e.cbutton.button = button;
        return e;
    }
    static SDL_Event Axis(int which, Uint8 axis, Sint16 value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = which;
        e.caxis.axis = axis;
        e.caxis.value = value;
        return e;
    }

    // Before the adapter, which closes its pads as it goes.
    std::vector<int> opened;
    std::vector<int> closed;
    fb::SdlInput sdl;
    fb::SdlScreen screen;
    fb::InputState input;
};

TEST_F(SdlPadTest, APluggedInPadIsOpenedAndReadWithTheStickUpPositive) {
    EXPECT_FALSE(Send(Button(SDL_CONTROLLERBUTTONDOWN, 100, SDL_CONTROLLER_BUTTON_A))) << "no pad is open yet";
    EXPECT_TRUE(Send(Device(SDL_CONTROLLERDEVICEADDED, 0)));
    // Opening index 0 again would give the same instance id, 100, and the list must hold it once.
    // SDL can announce a pad more than once, for example at start-up.
    EXPECT_FALSE(Send(Device(SDL_CONTROLLERDEVICEADDED, 0))) << "the same pad twice is opened once";
    EXPECT_THAT(sdl.OpenControllers(), ElementsAre(100));
    EXPECT_FALSE(Send(Device(SDL_CONTROLLERDEVICEADDED, -1))) << "a pad that does not open";

    EXPECT_TRUE(Send(Button(SDL_CONTROLLERBUTTONDOWN, 100, SDL_CONTROLLER_BUTTON_A)));
    EXPECT_TRUE(Send(Button(SDL_CONTROLLERBUTTONDOWN, 100, SDL_CONTROLLER_BUTTON_DPAD_UP)));
    EXPECT_FALSE(Send(Button(SDL_CONTROLLERBUTTONDOWN, 100, SDL_CONTROLLER_BUTTON_GUIDE))) << "not ours";
    // SDL counts down as positive, so the sign is turned. -32768 has no positive partner in 16
    // bits, yet the reading must be exactly 1.
    EXPECT_TRUE(Send(Axis(100, SDL_CONTROLLER_AXIS_LEFTY, -32768)));  // pushed away from the player
    EXPECT_TRUE(Send(Axis(100, SDL_CONTROLLER_AXIS_LEFTX, 16384)));
    EXPECT_TRUE(Send(Axis(100, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767)));
    input.BeginFrame(1);
    EXPECT_TRUE(input.PadPressed(PadButton::A));
    EXPECT_TRUE(input.PadHeld(PadButton::DpadUp));
    EXPECT_FLOAT_EQ(input.PadAxisValue(PadAxis::LeftY), 1);
    // 16384 is half of 32768 but a little more than half of 32767; the tolerance accepts either
    // scale.
    EXPECT_NEAR(input.PadAxisValue(PadAxis::LeftX), 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(input.PadAxisValue(PadAxis::RightTrigger), 1);
}

// SDL's removal event alone has to undo what the pad held; otherwise a direction would stay down
// for good. Two pads share one input state, so only the changes of pad 100 may be taken back and X
// on pad 101 must stay.
TEST_F(SdlPadTest, APadUnpluggedLetsGoOfEverythingItHeldAndIsClosed) {
    Send(Device(SDL_CONTROLLERDEVICEADDED, 0));
    Send(Device(SDL_CONTROLLERDEVICEADDED, 1));
    Send(Button(SDL_CONTROLLERBUTTONDOWN, 100, SDL_CONTROLLER_BUTTON_DPAD_LEFT));
    Send(Axis(100, SDL_CONTROLLER_AXIS_LEFTX, -32768));
    Send(Button(SDL_CONTROLLERBUTTONDOWN, 101, SDL_CONTROLLER_BUTTON_X));
    input.BeginFrame(1);
    ASSERT_TRUE(input.PadHeld(PadButton::DpadLeft));

    EXPECT_TRUE(Send(Device(SDL_CONTROLLERDEVICEREMOVED, 100)));
    EXPECT_FALSE(Send(Device(SDL_CONTROLLERDEVICEREMOVED, 100))) << "gone already";
    // The releases are queued like other input, so they show only after the next BeginFrame.
    input.BeginFrame(2);
    EXPECT_FALSE(input.PadHeld(PadButton::DpadLeft));
    EXPECT_FLOAT_EQ(input.PadAxisValue(PadAxis::LeftX), 0);
    EXPECT_TRUE(input.PadHeld(PadButton::X)) << "the other pad still holds its button";
    // Closed once, although the removal was sent twice.
    EXPECT_THAT(closed, ElementsAre(100));
    EXPECT_THAT(sdl.OpenControllers(), ElementsAre(101));
    EXPECT_FALSE(Send(Button(SDL_CONTROLLERBUTTONDOWN, 100, SDL_CONTROLLER_BUTTON_A)));
}

}  // namespace
}  // namespace fbtest
