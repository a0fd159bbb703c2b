// Buttons, toggles and their groups, sliders and drag notifications, driven through
// the engine's input as a finger would, and through their operations.

#include "platform/ui/Button.h"
#include "platform/ui/Draggable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"
#include "tests/unit/ui/UiTestSupport.h"

namespace fbtest {
namespace {

using fb::Vec2;

// The screen equals the reference resolution, so one canvas unit is one pixel and the centre is
// (640, 360). A box placed at x = 300 on the canvas is therefore tapped at 640 + 300 = 940.
class WidgetTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Start(1280, 720);
        canvas = MakeCanvas();
    }
    // A 200 x 80 button at the screen's centre (540..740, 320..400).
    fb::Button* MakeButton(const std::string& name = "Button", Vec2 at = {}) {
        fb::GameObject* o = MakeBox(name, canvas, at, {200, 80});
        o->AddComponent<fb::UiImage>();
        return o->AddComponent<fb::Button>();
    }
    fb::GameObject* canvas = nullptr;
};

TEST_F(WidgetTest, ClickListenersRunInTheOrderAdded) {
    fb::Button* button = MakeButton();
    std::vector<std::string> calls;
    button->Clicked.Add([&](fb::Button&, const fb::EventArgs&) { calls.push_back("first"); });
    // Add returns a number for the listener, which Remove takes below to drop this one and leave
    // its neighbours in order.
    int second = button->Clicked.Add([&](fb::Button&, const fb::EventArgs&) { calls.push_back("second"); });
    button->Clicked.Add([&](fb::Button& sender, const fb::EventArgs&) {
        calls.push_back(sender.Object().Name() == "Button" ? "third" : "?");
    });
    Tap({640, 360});
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third"}));

    calls.clear();
    button->Clicked.Remove(second);
    // Click() raises the event with no pointer involved, so this also covers the path taken by
    // code.
    button->Click();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
}

TEST_F(WidgetTest, APressOnlyClicksWhenItGoesDownAndUpOnAVisibleEnabledButton) {
    fb::Button* button = MakeButton();
    int clicks = 0;
    button->Clicked.Add([&](fb::Button&, const fb::EventArgs&) { ++clicks; });

    Tap({545, 325});  // inside, near a corner
    EXPECT_EQ(clicks, 1);
    Down({640, 360});
    Up({900, 360});  // slid off before letting go
    EXPECT_EQ(clicks, 1);
    Down({900, 360});
    Up({640, 360});  // slid on
    EXPECT_EQ(clicks, 1);

    // Each way of switching the button off is tried with a tap and with Click(), and the count
    // must stay at 1. Each is undone before the next, so that every one is tested alone.
    button->interactable = false;
    Tap({640, 360});
    button->Click();
    EXPECT_EQ(clicks, 1);
    button->interactable = true;

    button->SetEnabled(false);
    Tap({640, 360});
    button->Click();
    EXPECT_EQ(clicks, 1);
    button->SetEnabled(true);

    button->Object().SetActive(false);
    Tap({640, 360});
    button->Click();
    EXPECT_EQ(clicks, 1);
    button->Object().SetActive(true);

    // Hidden while held: letting go does nothing.
    Down({640, 360});
    button->Object().SetActive(false);
    Up({640, 360});
    button->Object().SetActive(true);
    EXPECT_EQ(clicks, 1);

    // The count going from 1 to 2 shows that neither the abandoned press nor the switching off
    // left the button stuck.
    Tap({640, 360});
    EXPECT_EQ(clicks, 2);
}

TEST_F(WidgetTest, AHeldButtonLooksPressedWhileTheFingerIsOnIt) {
    fb::Button* button = MakeButton();
    Down({640, 360});
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(button->CurrentTint(), button->pressedTint);
    // x = 900 is past the right edge at 740, but the finger stays down. Coming back must press the
    // button again without a new Down.
    Move({900, 360});
    EXPECT_FALSE(button->IsPressed());
    Move({650, 350});
    EXPECT_TRUE(button->IsPressed());
    Up({650, 350});
    EXPECT_FALSE(button->IsPressed());
    button->interactable = false;
    EXPECT_EQ(button->CurrentTint(), button->disabledTint);
}

TEST_F(WidgetTest, ButtonsWorkWhileTimeStandsStill) {
    fb::Button* button = MakeButton();
    int clicks = 0;
    button->Clicked.Add([&](fb::Button&, const fb::EventArgs&) { ++clicks; });
    // Frames still run at time scale 0, but scaled time stands still. Input must not depend on it,
    // or the buttons of a paused game would be dead.
    engine->SetTimeScale(0);
    Tap({640, 360});
    EXPECT_EQ(clicks, 1);
}

// A handler that hides its own panel (every dialog's OK does) must not break the
// handlers after it.
TEST_F(WidgetTest, AHandlerMayHideOrDestroyItsButton) {
    fb::Button* button = MakeButton();
    std::vector<std::string> calls;
    button->Clicked.Add([&](fb::Button& b, const fb::EventArgs&) {
        b.Object().SetActive(false);
        calls.push_back("hide");
    });
    // By now the first handler has deactivated the object, yet this one must still run and get a
    // usable reference. It then destroys the button in the middle of the button's own event.
    button->Clicked.Add([&](fb::Button& b, const fb::EventArgs&) {
        b.GetEngine().Destroy(&b.Object());
        calls.push_back("destroy");
    });
    Tap({640, 360});
    // One more frame gives the destruction time to finish before FindAny looks for the object.
    Frames();
    EXPECT_EQ(calls, (std::vector<std::string>{"hide", "destroy"}));
    EXPECT_EQ(engine->FindAny("Button"), nullptr);
}

// Writes the changes of several toggles into one log, so that the order between toggles can be
// checked and not just each one's value. The listeners hold `this`, so a trace must not be copied
// or moved once it watches something.
struct ToggleTrace {
    std::vector<std::string> log;
    void Watch(fb::Toggle* t) {
        t->ValueChanged.Add([this](fb::Toggle& sender, const fb::ToggleChangedArgs& e) {
            log.push_back(sender.Object().Name() + (e.isOn ? ":on" : ":off"));
        });
    }
};

TEST_F(WidgetTest, ToggleGroupKeepsExactlyOneOn) {
    // The group object only carries the component, so it needs no size. The toggles are its
    // siblings, not its children: they join through their `group` reference.
    fb::GameObject* groupObject = MakeBox("Group", canvas, {}, {0, 0});
    auto* group = groupObject->AddComponent<fb::ToggleGroup>();
    std::vector<fb::Toggle*> toggles;
    const char* names[] = {"T0", "T1", "T2"};
    for (int i = 0; i < 3; ++i) {
        // The centres come out at x = 340, 640 and 940 on the screen, which is where the taps
        // below aim.
        fb::GameObject* o = MakeBox(names[i], canvas, {-300.0f + 300.0f * i, 0}, {100, 100});
        o->AddComponent<fb::UiImage>();
        auto* t = o->AddComponent<fb::Toggle>();
        t->group = groupObject->GetRef<fb::ToggleGroup>();
        toggles.push_back(t);
    }
    fb::GameObject* mark = MakeBox("Mark", &toggles[1]->Object(), {}, {20, 20});
    toggles[1]->checkmark = mark->Self();
    // T0 goes on before the trace is attached, so the first logged pair comes from the tap alone.
    // After a frame T1, which is still off, must have hidden its checkmark.
    toggles[0]->SetIsOn(true);
    Frames();
    EXPECT_FALSE(mark->ActiveSelf());
    ToggleTrace trace;
    for (auto* t : toggles) trace.Watch(t);

    Tap({640, 360});  // T1
    // The toggle that gives way notifies before the one that takes over.
    EXPECT_EQ(trace.log, (std::vector<std::string>{"T0:off", "T1:on"}));
    EXPECT_EQ(group->ActiveToggle(), toggles[1]);
    EXPECT_TRUE(mark->ActiveSelf());

    trace.log.clear();
    Tap({640, 360});  // the one that is on: stays on
    EXPECT_TRUE(trace.log.empty());
    EXPECT_TRUE(toggles[1]->isOn);

    // A change made in code follows the same group rule as a tap. No frame runs before the checks,
    // so T1's checkmark must be hidden at once.
    toggles[2]->SetIsOn(true);
    EXPECT_EQ(trace.log, (std::vector<std::string>{"T1:off", "T2:on"}));
    EXPECT_FALSE(mark->ActiveSelf());

    // Only with this set may a tap leave the group with nothing on; ActiveToggle is then null.
    group->allowSwitchOff = true;
    trace.log.clear();
    Tap({940, 360});  // T2 again: off now
    EXPECT_EQ(trace.log, (std::vector<std::string>{"T2:off"}));
    EXPECT_EQ(group->ActiveToggle(), nullptr);

    // A hidden toggle is not a member: turning another on leaves it alone.
    toggles[0]->SetIsOn(true);
    toggles[0]->Object().SetActive(false);
    trace.log.clear();
    toggles[1]->SetIsOn(true);
    EXPECT_EQ(trace.log, (std::vector<std::string>{"T1:on"}));
    EXPECT_TRUE(toggles[0]->isOn);
}

TEST_F(WidgetTest, AToggleOutsideAGroupFlipsOnEveryTap) {
    fb::GameObject* o = MakeBox("Solo", canvas, {}, {100, 100});
    o->AddComponent<fb::UiImage>();
    auto* t = o->AddComponent<fb::Toggle>();
    ToggleTrace trace;
    trace.Watch(t);
    Tap({640, 360});
    Tap({640, 360});
    t->SetIsOn(false);  // already off
    EXPECT_EQ(trace.log, (std::vector<std::string>{"Solo:on", "Solo:off"}));
}

TEST_F(WidgetTest, SliderNotifiesOnlyWhenItsValueChanges) {
    // 400 wide from x = 440 to 840.
    fb::GameObject* o = MakeBox("Slider", canvas, {}, {400, 40});
    auto* slider = o->AddComponent<fb::Slider>();
    // Fill and handle both start at the left end: the fill is anchored to the full height with no
    // width, the handle to the middle of the edge. The slider is expected to move their anchors,
    // which the checks further down read back.
    fb::GameObject* fill = MakeElement("Fill", o, {0, 0}, {0, 1}, {0, 0.5f}, {}, {0, 0});
    fb::GameObject* handle = MakeElement("Handle", o, {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {}, {20, 40});
    slider->fill = fill->GetRef<fb::RectTransform>();
    slider->handle = handle->GetRef<fb::RectTransform>();
    std::vector<float> seen;
    slider->ValueChanged.Add([&](fb::Slider&, const fb::SliderChangedArgs& e) { seen.push_back(e.value); });

    slider->SetValue(0.8f);
    slider->SetValue(0.8f);  // the same: nothing
    slider->SetValue(1.5f);  // clamped to 1
    slider->SetValue(7.0f);  // still 1
    // NaN is unequal even to itself, so a plain "has it changed" test would let it through and
    // notify.
    slider->SetValue(std::nanf(""));
    EXPECT_EQ(seen, (std::vector<float>{0.8f, 1.0f}));

    seen.clear();
    // The value is (x - 440) / 400: 540 gives 0.25, 640 gives 0.5, and 1000 gives 1.4, clamped to
    // 1. The press itself already sets the value, and letting go at the same place adds no repeat.
    Down({540, 360});  // a quarter along
    Move({640, 370});  // half
    Move({640, 300});  // still half, off the slider vertically: no news
    Move({1000, 360}); // beyond the end
    Up({1000, 360});
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.5f, 1.0f}));

    slider->SetValue(0.25f);
    Frames();
    EXPECT_FLOAT_EQ(fill->GetComponent<fb::RectTransform>()->anchorMax.x, 0.25f);
    // A quarter of 400 is 100, so the fill's right edge and the handle's centre both belong at 440
    // + 100 = 540.
    EXPECT_NEAR(ScreenRect(fill).max.x, 540, 0.01f);
    EXPECT_NEAR(ScreenRect(handle).Center().x, 540, 0.01f);

    slider->interactable = false;
    seen.clear();
    // This spot would give 0.9, a change from 0.25, so a slider that still listened would be
    // caught.
    Tap({800, 360});
    EXPECT_TRUE(seen.empty());
}

struct DragTrace {
    std::vector<std::string> log;
    void Watch(fb::Draggable* d) {
        // Builds one listener for each kind of event. `what` is kept as a bare pointer, which
        // stays valid because only string literals are passed.
        auto note = [this](const char* what) {
            return [this, what](fb::Draggable&, const fb::UiPointerArgs& e) {
                log.push_back(std::string(what) + "(" + std::to_string(static_cast<int>(e.position.x)) + "," +
                              std::to_string(static_cast<int>(e.position.y)) + ")");
            };
        };
        d->DragBegan.Add(note("began"));
        d->Dragged.Add(note("drag"));
        d->DragEnded.Add(note("ended"));
    }
};

TEST_F(WidgetTest, DragNotificationsStartPastTheThresholdAndAlwaysEnd) {
    fb::GameObject* knob = MakeBox("Knob", canvas, {}, {100, 100});
    knob->AddComponent<fb::UiImage>();
    auto* drag = knob->AddComponent<fb::Draggable>();
    DragTrace trace;
    trace.Watch(drag);
    const float threshold = fb::UiSystem::DragThresholdPixels(*engine);
    // The tremble below moves about 1.41 pixels, so a threshold above 2 is what makes "no drag
    // yet" a fair demand. If it fails, the rest of the test means nothing, hence ASSERT.
    ASSERT_GT(threshold, 2.0f);

    Down({640, 360});
    Move({641, 361});  // a tremble: no drag yet
    EXPECT_TRUE(trace.log.empty());
    // This is 60 pixels from the press. One move yields both "began" and "drag", and both report
    // where the finger is now, not where it went down.
    Move({700, 360});
    Move({900, 500});  // far off the knob: still its drag
    EXPECT_TRUE(drag->IsDragging());
    Up({910, 510});
    EXPECT_EQ(trace.log,
              (std::vector<std::string>{"began(700,360)", "drag(700,360)", "drag(900,500)", "ended(910,510)"}));
    EXPECT_FALSE(drag->IsDragging());

    // Hidden mid-drag: no more moves, but the end still comes.
    trace.log.clear();
    Down({640, 360});
    Move({700, 360});
    knob->SetActive(false);
    Move({750, 360});
    Up({750, 360});
    EXPECT_EQ(trace.log, (std::vector<std::string>{"began(700,360)", "drag(700,360)", "ended(750,360)"}));
}

TEST_F(WidgetTest, ADragOnAButtonCancelsItsClick) {
    fb::Button* button = MakeButton();
    button->Object().AddComponent<fb::Draggable>();
    int clicks = 0;
    button->Clicked.Add([&](fb::Button&, const fb::EventArgs&) { ++clicks; });
    Down({600, 360});
    // The finger travels 80 pixels but stays within the button's 540..740, so without the drag
    // this would count as a click.
    Move({680, 360});
    Up({680, 360});
    EXPECT_EQ(clicks, 0);
    // The cancelling holds for that one press; a plain tap afterwards clicks again.
    Tap({640, 360});
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace fbtest
