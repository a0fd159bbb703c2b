// SDL events into the input state: pixels with y up, sources kept apart, capture.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/input/sdl/SdlInput.h"

namespace fbtest {
namespace {

using fb::InputEventKind;
using ::testing::ElementsAre;

// Feeds handmade SDL events to the translator and checks what reaches the input state. The helpers
// build zeroed events, Send passes them to Translate, whose result tells whether the event was
// used, and Frame begins a new input frame so that the queued events can be read. Requests to
// capture the mouse are recorded in order through a callback.
class SdlInputTest : public ::testing::Test {
protected:
    // Mouse positions come in window units and are doubled to reach drawable pixels; finger
    // positions are fractions of the drawable and need no such scale.
    void SetUp() override {
        sdl.captureMouse = [this](bool on) { captures.push_back(on); };
        screen.drawableWidth = 1600;
        screen.drawableHeight = 900;
        screen.pixelScaleX = screen.pixelScaleY = 2;  // a window of 800 x 450 units
    }
    bool Send(const SDL_Event& e) { return sdl.Translate(e, screen, input); }
    // The default device is simply an id other than SDL_MOUSE_TOUCHID, so the finger counts as a
    // real touch.
    SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 7) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = device;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    // A which of 0 stands for a real mouse, as it differs from SDL_TOUCH_MOUSEID.
    SDL_Event Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    SDL_Event Key(SDL_Keycode key, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.repeat = repeat;
        return e;
    }
    // Sent events wait until BeginFrame, so a test sends everything first and then calls this once
    // per input frame.
    const std::vector<fb::InputEvent>& Frame() {
        input.BeginFrame(1.0);
        return input.Events();
    }

    fb::SdlInput sdl;
    fb::SdlScreen screen;
    fb::InputState input;
    std::vector<bool> captures;
};

TEST_F(SdlInputTest, FingersBecomePointersInDrawablePixelsFromTheBottomLeft) {
    EXPECT_TRUE(Send(Finger(SDL_FINGERDOWN, 9001, 0.25f, 0.25f)));
    EXPECT_TRUE(Send(Finger(SDL_FINGERDOWN, 42, 1.0f, 0.0f)));
    EXPECT_TRUE(Send(Finger(SDL_FINGERMOTION, 9001, 0.5f, 1.0f)));
    EXPECT_TRUE(Send(Finger(SDL_FINGERUP, 9001, 0.5f, 1.0f)));
    const auto& events = Frame();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, InputEventKind::PointerDown);
    // SDL's finger ids are arbitrary; pointers are numbered from 0 in the order they go down, so
    // 9001 becomes 0 and 42 becomes 1.
    EXPECT_EQ(events[0].pointer, 0);
    // 0.25 x 1600 = 400. SDL counts y from the top, so it is turned over: (1 - 0.25) x 900 = 675.
    EXPECT_EQ(events[0].position, (fb::Vec2{400, 675}));
    EXPECT_EQ(events[1].pointer, 1);
    EXPECT_EQ(events[1].position, (fb::Vec2{1600, 900}));  // the top-right corner
    EXPECT_EQ(events[2].kind, InputEventKind::PointerMove);
    EXPECT_EQ(events[2].position, (fb::Vec2{800, 0}));
    EXPECT_EQ(events[3].kind, InputEventKind::PointerUp);
    // A finger unknown to us (its down was missed) moves nothing.
    EXPECT_FALSE(Send(Finger(SDL_FINGERMOTION, 555, 0.5f, 0.5f)));
}

TEST_F(SdlInputTest, EventsMadeUpFromTheOtherSourceAreDropped) {
    // SDL can make touches from the mouse and mouse events from touches, marked by these ids.
    // Taking both would count one press twice.
    EXPECT_FALSE(Send(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)));
    EXPECT_FALSE(Send(Button(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.which = SDL_TOUCH_MOUSEID;
    EXPECT_FALSE(Send(motion));
    EXPECT_TRUE(Frame().empty());
}

TEST_F(SdlInputTest, TheLeftButtonDragsAsFingerZeroAndCapturesTheMouse) {
    // The right button must neither start a drag nor ask for capture; the captures checked at the
    // end hold a single true.
    EXPECT_FALSE(Send(Button(SDL_MOUSEBUTTONDOWN, 100, 50, SDL_BUTTON_RIGHT)));
    EXPECT_TRUE(Send(Button(SDL_MOUSEBUTTONDOWN, 100, 50)));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = -20;  // outside the window: captured, still reported
    motion.motion.y = 500;
    EXPECT_TRUE(Send(motion));
    EXPECT_TRUE(Send(Button(SDL_MOUSEBUTTONUP, -20, 500)));
    const auto& events = Frame();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].pointer, 0);
    // Doubled and turned over: x = 100 x 2 = 200, y = 900 - 50 x 2 = 800.
    EXPECT_EQ(events[0].position, (fb::Vec2{200, 800}));
    // Positions are not clamped to the window: -20 x 2 = -40 and 900 - 500 x 2 = -100.
    EXPECT_EQ(events[1].position, (fb::Vec2{-40, -100}));
    EXPECT_EQ(events[2].kind, InputEventKind::PointerUp);
    EXPECT_THAT(captures, ElementsAre(true, false));
}

TEST_F(SdlInputTest, LosingFocusMidDragReleasesTheMouse) {
    Send(Button(SDL_MOUSEBUTTONDOWN, 100, 50));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_TRUE(Send(focus));
    const auto& events = Frame();
    ASSERT_EQ(events.size(), 2u);
    // No button-up was sent: the loss of focus itself ends the drag, so the pointer is not left
    // down.
    EXPECT_EQ(events[1].kind, InputEventKind::PointerUp);
    EXPECT_THAT(captures, ElementsAre(true, false));
    EXPECT_FALSE(Send(focus));  // nothing held any more
}

TEST_F(SdlInputTest, WheelStepsComeWithThePointerPosition) {
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.y = 2;
    w.wheel.preciseY = 2;
    w.wheel.mouseX = 400;
    w.wheel.mouseY = 225;
    EXPECT_TRUE(Send(w));
    w.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    w.wheel.y = 1;
    w.wheel.preciseY = 0.5f;
    EXPECT_TRUE(Send(w));
    const auto& events = Frame();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].wheelSteps, 2.0f);
    EXPECT_EQ(events[0].position, (fb::Vec2{800, 450}));
    // The precise value 0.5 is used rather than the whole step 1, and the flipped direction turns
    // its sign.
    EXPECT_EQ(events[1].wheelSteps, -0.5f);
    // The frame's total adds up both events: 2 - 0.5.
    EXPECT_EQ(input.WheelSteps(), 1.5f);
}

TEST_F(SdlInputTest, KeysByNameAndTypedText) {
    EXPECT_TRUE(Send(Key(SDLK_ESCAPE)));
    EXPECT_FALSE(Send(Key(SDLK_ESCAPE, 1)));  // a held Escape means one back, not many
    EXPECT_TRUE(Send(Key(SDLK_BACKSPACE, 1)));  // while a held Backspace keeps deleting
    // The keypad's Enter goes by the same name as the main one, "return".
    EXPECT_TRUE(Send(Key(SDLK_KP_ENTER)));
    EXPECT_TRUE(Send(Key(SDLK_F11)));
    EXPECT_FALSE(Send(Key(SDLK_q)));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "\xC3\xA9t\xC3\xA9");  // "été"
    EXPECT_TRUE(Send(text));
    Frame();
    EXPECT_TRUE(input.KeyDown("escape"));
    EXPECT_TRUE(input.KeyDown("backspace"));
    EXPECT_TRUE(input.KeyDown("return"));
    EXPECT_TRUE(input.KeyDown("f11"));
    EXPECT_EQ(input.TextTyped(), "\xC3\xA9t\xC3\xA9");
}

TEST_F(SdlInputTest, FilesDroppedOnTheWindowAreTheFramesDroppedFilesEvenUnderAnAdvert) {
    SDL_Event drop{};
    drop.type = SDL_DROPFILE;
    // Copied with SDL_strdup because a dropped file's string is released with SDL_free, which a
    // literal could not be.
    drop.drop.file = SDL_strdup("/home/ann/Hop.flingball");  // SDL's to free, and so ours
    EXPECT_TRUE(Send(drop));
    SDL_Event none{};
    none.type = SDL_DROPFILE;  // a drop without a file says nothing
    EXPECT_FALSE(Send(none));
    Frame();
    // Swallow empties the frame's events but leaves the dropped files, so a drop is not lost while
    // other input is being held back.
    input.Swallow();
    EXPECT_THAT(input.DroppedFiles(), ElementsAre("/home/ann/Hop.flingball"));
    EXPECT_TRUE(input.Events().empty()) << "a drop is no pointer, key or text";
    Frame();
    EXPECT_TRUE(input.DroppedFiles().empty()) << "for one frame only";
}

}  // namespace
}  // namespace fbtest
