// The UI ray cast, which touches the UI keeps from the world, and the runner's
// look-up of a named element.

#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiClip.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "platform/ui/UiTree.h"
#include "tests/unit/ui/UiTestSupport.h"

namespace fbtest {
namespace {

using fb::Vec2;

std::vector<std::string> Names(const std::vector<fb::GameObject*>& objects) {
    std::vector<std::string> out;
    for (auto* o : objects) out.push_back(o->Name());
    return out;
}

// Stands in for the world's gestures: records the pointers that go down and are
// not the UI's, as a gesture system that runs after the UI sees them.
class WorldTouches : public fb::EngineSystem {
public:
    int Order() const override { return 0; }
    void OnDispatchInput(fb::Engine& engine) override {
        for (const fb::InputEvent& e : engine.Input().Events()) {
            if (e.kind == fb::InputEventKind::PointerDown && !engine.Input().IsClaimedByUi(e.pointer)) {
                downs.push_back(e.position);
            }
        }
    }
    std::vector<Vec2> downs;
};

class DispatchTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Start(1280, 720);
        auto world = std::make_unique<WorldTouches>();
        touches = world.get();
        engine->AddSystem(std::move(world));
        canvas = MakeCanvas();
    }
    fb::GameObject* Image(const std::string& name, fb::GameObject* parent, Vec2 at, Vec2 size) {
        fb::GameObject* o = MakeBox(name, parent, at, size);
        o->AddComponent<fb::UiImage>();
        return o;
    }
    WorldTouches* touches = nullptr;
    fb::GameObject* canvas = nullptr;
};

TEST_F(DispatchTest, RaycastListsHitsTopFirst) {
    fb::GameObject* panel = Image("Panel", canvas, {}, {600, 400});
    fb::GameObject* button = Image("Button", panel, {}, {200, 80});
    button->AddComponent<fb::Button>();
    fb::GameObject* label = MakeBox("Label", button, {}, {180, 60});
    label->AddComponent<fb::UiText>()->text = "OK";
    Image("Overlay", canvas, {50, 0}, {100, 100});  // a later sibling of the panel: on top
    fb::GameObject* hidden = Image("Hidden", canvas, {}, {50, 50});
    hidden->SetActive(false);
    fb::GameObject* ghost = Image("Ghost", canvas, {}, {50, 50});
    ghost->GetComponent<fb::UiImage>()->raycastTarget = false;
    MakeBox("Empty", canvas, {}, {700, 700});  // no graphic, no widget

    EXPECT_EQ(Names(fb::UiRaycast(*engine, {640, 360})), (std::vector<std::string>{"Overlay", "Label", "Button", "Panel"}));
    EXPECT_EQ(Names(fb::UiRaycast(*engine, {560, 360})), (std::vector<std::string>{"Label", "Button", "Panel"}));
    EXPECT_EQ(Names(fb::UiRaycast(*engine, {400, 300})), (std::vector<std::string>{"Panel"}));
    EXPECT_TRUE(fb::UiRaycast(*engine, {10, 10}).empty());

    // A canvas with a higher sort order draws, and is hit, over the first.
    fb::GameObject* front = MakeCanvas("Front", 5);
    Image("Dialog", front, {}, {100, 100});
    canvas->GetComponent<fb::Canvas>()->sortOrder = 1;
    EXPECT_EQ(Names(fb::UiRaycast(*engine, {640, 360})).front(), "Dialog");
    canvas->GetComponent<fb::Canvas>()->sortOrder = 9;
    EXPECT_EQ(Names(fb::UiRaycast(*engine, {640, 360})).front(), "Overlay");
    front->GetComponent<fb::Canvas>()->SetEnabled(false);
    EXPECT_EQ(Names(fb::UiRaycast(*engine, {640, 360})).size(), 4u);
}

TEST_F(DispatchTest, ClippedElementsAreHitOnlyInsideTheClip) {
    fb::GameObject* list = Image("List", canvas, {}, {200, 100});  // 540..740, 310..410
    list->AddComponent<fb::UiClip>();
    Image("Row", list, {0, 40}, {200, 60});  // 370..430: its top spills out
    EXPECT_EQ(Names(fb::UiRaycast(*engine, {640, 400})), (std::vector<std::string>{"Row", "List"}));
    EXPECT_TRUE(fb::UiRaycast(*engine, {640, 420}).empty());
    list->GetComponent<fb::UiClip>()->SetEnabled(false);
    EXPECT_EQ(Names(fb::UiRaycast(*engine, {640, 420})), (std::vector<std::string>{"Row"}));
}

TEST_F(DispatchTest, TouchesThatBeginOnInteractiveUiNeverReachTheWorld) {
    fb::GameObject* button = Image("Button", canvas, {-300, 0}, {200, 80});
    auto* b = button->AddComponent<fb::Button>();
    int clicks = 0;
    b->Clicked.Add([&](fb::Button&, const fb::EventArgs&) { ++clicks; });
    Image("Picture", canvas, {300, 0}, {200, 80});  // not interactive
    fb::GameObject* off = Image("Disabled", canvas, {0, 200}, {200, 80});
    off->AddComponent<fb::Button>()->interactable = false;

    Tap({340, 360});  // the button
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(touches->downs.empty());

    Down({340, 360});  // held, then dragged out over the world: still the UI's
    EXPECT_TRUE(engine->Input().IsClaimedByUi(0));
    Move({100, 100});
    Up({100, 100});
    EXPECT_TRUE(touches->downs.empty());

    Tap({640, 560});  // a disabled button still keeps the touch from the world
    EXPECT_TRUE(touches->downs.empty());

    Tap({940, 360});  // an image that does nothing: the world's
    Tap({640, 100});  // nothing at all
    EXPECT_EQ(touches->downs, (std::vector<Vec2>{{940, 360}, {640, 100}}));

    // Two fingers: one on the button, one on the world, at once.
    touches->downs.clear();
    engine->Input().QueueDown(0, {340, 360});
    engine->Input().QueueDown(1, {640, 100});
    Frames();
    engine->Input().QueueUp(0, {340, 360});
    engine->Input().QueueUp(1, {640, 100});
    Frames();
    EXPECT_EQ(touches->downs, (std::vector<Vec2>{{640, 100}}));
    EXPECT_EQ(clicks, 2);
}

// A modal panel's background covers the buttons behind it.
TEST_F(DispatchTest, TheTopmostElementTakesThePress) {
    fb::GameObject* behind = Image("Behind", canvas, {}, {200, 80});
    int behindClicks = 0;
    behind->AddComponent<fb::Button>()->Clicked.Add([&](fb::Button&, const fb::EventArgs&) { ++behindClicks; });
    fb::GameObject* dialog = Image("Dialog", canvas, {}, {800, 500});
    fb::GameObject* ok = Image("OK", dialog, {0, -150}, {200, 80});
    int okClicks = 0;
    ok->AddComponent<fb::Button>()->Clicked.Add([&](fb::Button&, const fb::EventArgs&) { ++okClicks; });

    Tap({640, 360});
    Tap({640, 210});
    EXPECT_EQ(behindClicks, 0);
    EXPECT_EQ(okClicks, 1);

    // A label on a button passes the press on to it.
    fb::GameObject* caption = MakeBox("Caption", ok, {}, {200, 80});
    caption->AddComponent<fb::UiText>()->text = "OK";
    Tap({640, 210});
    EXPECT_EQ(okClicks, 2);

    dialog->SetActive(false);
    Tap({640, 360});
    EXPECT_EQ(behindClicks, 1);
}

TEST_F(DispatchTest, FindUiElementCenterForTheRunner) {
    Image("Play", canvas, {100, -50}, {200, 80});
    fb::GameObject* dialog = Image("Dialog", canvas, {}, {400, 300});
    Image("OK", dialog, {0, -100}, {100, 50});
    fb::GameObject* settings = Image("Settings", canvas, {}, {400, 300});
    Image("OK", settings, {0, 100}, {100, 50});  // same name, later: on top
    fb::GameObject* hidden = Image("Secret", canvas, {}, {10, 10});
    hidden->SetActive(false);
    Image("Far", canvas, {2000, 0}, {10, 10});
    engine->CreateObject("Ball");

    std::string error;
    EXPECT_EQ(fb::FindUiElementCenter(*engine, "Play", error), std::optional<Vec2>(Vec2{740, 310})) << error;
    EXPECT_EQ(fb::FindUiElementCenter(*engine, "OK", error), std::optional<Vec2>(Vec2{640, 460})) << error;
    EXPECT_EQ(fb::FindUiElementCenter(*engine, "Canvas/Dialog/OK", error), std::optional<Vec2>(Vec2{640, 260}))
        << error;
    settings->SetActive(false);
    EXPECT_EQ(fb::FindUiElementCenter(*engine, "OK", error), std::optional<Vec2>(Vec2{640, 260})) << error;

    const std::pair<const char*, const char*> failures[] = {
        {"Secret", "\"Secret\" is hidden"},
        {"Nobody", "there is no object named \"Nobody\""},
        {"Ball", "\"Ball\" is not a UI element on a canvas"},
        {"Far", "\"Far\" lies outside the screen (2640.0, 360.0)"},
    };
    for (auto [name, message] : failures) {
        error.clear();
        EXPECT_FALSE(fb::FindUiElementCenter(*engine, name, error).has_value()) << name;
        EXPECT_EQ(error, message);
    }
}

}  // namespace
}  // namespace fbtest
