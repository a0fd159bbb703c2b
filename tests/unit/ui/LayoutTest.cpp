// Canvas scaling, anchored layout on screens of several shapes, and how an element's
// rectangle and its object's placement follow each other.

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/data/StateDump.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/ui/UiText.h"
#include "tests/unit/ui/UiTestSupport.h"

namespace fbtest {
namespace {

using fb::UiRect;
using fb::Vec2;

// Compares edge by edge in screen pixels, with y growing upwards, so min is the lower left corner.
// The tolerance absorbs float rounding, and what names the case in a failure, since many callers
// loop over several screens.
void ExpectRect(const UiRect& r, float x0, float y0, float x1, float y1, const std::string& what) {
    constexpr float kTol = 0.02f;
    EXPECT_NEAR(r.min.x, x0, kTol) << what;
    EXPECT_NEAR(r.min.y, y0, kTol) << what;
    EXPECT_NEAR(r.max.x, x1, kTol) << what;
    EXPECT_NEAR(r.max.y, y1, kTol) << what;
}

// One screen and the scale expected of it. A matchHeight of 0 follows the width alone, 1 the
// height alone, and values between weigh the two ratios as exponents.
struct ScaleCase {
    int width, height;
    float matchHeight;
    float scale;
};

TEST_F(UiTest, CanvasScalesFromTheReferenceResolution) {
    const ScaleCase cases[] = {
        {1280, 720, 0.5f, 1.0f},
        {1920, 1080, 0.5f, 1.5f},
        {640, 360, 0.5f, 0.5f},
        {2560, 720, 0.5f, std::sqrt(2.0f)},          // twice as wide: the geometric middle
        {1024, 768, 0.5f, std::sqrt(0.8f * 768 / 720.0f)},
        {1024, 768, 0.0f, 0.8f},                      // width decides
        {1024, 768, 1.0f, 768 / 720.0f},              // height decides
    };
    for (const ScaleCase& c : cases) {
        Start(c.width, c.height);
        fb::GameObject* o = MakeCanvas();
        auto* canvas = o->GetComponent<fb::Canvas>();
        canvas->matchHeight = c.matchHeight;
        std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " m=" +
                           std::to_string(c.matchHeight);
        EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4f) << what;
        // Size is the screen measured in canvas units, so multiplying by the scale must give the
        // pixels back: 2560x720 at 1.414 is a canvas of about 1810 by 509 units.
        EXPECT_NEAR(canvas->Size().x * c.scale, static_cast<float>(c.width), 0.01f) << what;
        EXPECT_NEAR(canvas->Size().y * c.scale, static_cast<float>(c.height), 0.01f) << what;
        // Refresh writes the scale into the canvas object's own transform. With the object at the
        // origin, children placed in canvas units come out in pixels.
        canvas->Refresh();
        EXPECT_EQ(o->Position(), fb::Vec3(0, 0, 0)) << what;
        EXPECT_NEAR(o->LocalScale().x, c.scale, 1e-4f) << what;
    }

    // Another reference shape (4:3) from the project file.
    dir.Write("content/project.json", R"({"firstScene": "Start", "referenceResolution": [800, 600]})");
    // The ratios are now taken against 800x600: 1600x1200 gives 2 both ways, while 1280x720 gives
    // 1.6 and 1.2, whose geometric middle is about 1.386.
    for (const ScaleCase& c : {ScaleCase{1600, 1200, 0.5f, 2.0f}, ScaleCase{1280, 720, 0.5f, std::sqrt(1.6f * 1.2f)}}) {
        Start(c.width, c.height);
        fb::GameObject* canvas = MakeCanvas();
        EXPECT_NEAR(canvas->GetComponent<fb::Canvas>()->ScaleFactor(), c.scale, 1e-4f) << c.width;
        // Anchors and pivot all sit at the top left, so the icon spans 25 to 75 units from the
        // left and from the top. At scale 2 on 1600x1200 that is x 50..150 and y 1050..1150.
        fb::GameObject* icon = MakeElement("Icon", canvas, {0, 1}, {0, 1}, {0, 1}, {25, -25}, {50, 50});
        const float s = c.scale, H = static_cast<float>(c.height);
        ExpectRect(ScreenRect(icon), 25 * s, H - 75 * s, 75 * s, H - 25 * s, "4:3 reference");
    }
}

// The same tree on screens of different shapes: corner-anchored elements keep their
// distance to their corner, stretched ones their insets, all in canvas units.
TEST_F(UiTest, AnchoredLayoutFollowsTheScreenShape) {
    const std::pair<int, int> screens[] = {{1280, 720}, {1920, 1080}, {1024, 768}, {720, 1280}};
    for (auto [w, h] : screens) {
        Start(w, h);
        fb::GameObject* canvas = MakeCanvas();
        // Read from the canvas instead of computed, so the rectangles below test only the
        // anchoring; the scale formula has its own test.
        const float s = canvas->GetComponent<fb::Canvas>()->ScaleFactor();
        const float W = static_cast<float>(w), H = static_cast<float>(h);
        fb::GameObject* icon = MakeElement("Icon", canvas, {0, 1}, {0, 1}, {0, 1}, {25, -25}, {50, 50});
        fb::GameObject* button = MakeElement("Button", canvas, {1, 0}, {1, 0}, {1, 0}, {-20, 20}, {200, 80});
        // With the anchors stretched over the whole canvas, size is added to the anchored span.
        // -100 therefore leaves 50 units free on each side.
        fb::GameObject* panel = MakeElement("Panel", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-100, -100});
        fb::GameObject* middle = MakeBox("Middle", panel, {0, 10}, {300, 60});
        // Stretched along the panel's top edge: -20 in width insets it 10 units a side, on top of
        // the panel's own 50, hence 60 * s. Its top lies 10 below the panel's, at H - 60 * s, and
        // 40 units of height put the bottom at H - 100 * s.
        fb::GameObject* bar = MakeElement("Bar", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {-20, 40});
        std::string what = std::to_string(w) + "x" + std::to_string(h);

        ExpectRect(ScreenRect(icon), 25 * s, H - 75 * s, 75 * s, H - 25 * s, what + " icon");
        ExpectRect(ScreenRect(button), W - 220 * s, 20 * s, W - 20 * s, 100 * s, what + " button");
        ExpectRect(ScreenRect(panel), 50 * s, 50 * s, W - 50 * s, H - 50 * s, what + " panel");
        // Centred in the panel and raised by 10 units, a height of 60 reaches from 20 units below
        // the middle of the screen to 40 above it.
        ExpectRect(ScreenRect(middle), W / 2 - 150 * s, H / 2 - 20 * s, W / 2 + 150 * s, H / 2 + 40 * s,
                   what + " middle");
        ExpectRect(ScreenRect(bar), 60 * s, H - 100 * s, W - 60 * s, H - 60 * s, what + " bar");
        // The object sits at its pivot, in pixels.
        EXPECT_NEAR(icon->Position().x, 25 * s, 0.02f) << what;
        EXPECT_NEAR(icon->Position().y, H - 25 * s, 0.02f) << what;
        // Sizes stay in canvas units whatever the screen.
        EXPECT_EQ(icon->GetComponent<fb::RectTransform>()->RectSize(), Vec2(50, 50)) << what;
    }
}

// Doubling both sides doubles the scale, so the right margin grows from 20 to 40 pixels and the
// left edge moves from 220 to 440 pixels off the right side. The test runs no frame between the
// resize and the second reading.
TEST_F(UiTest, ScreenResizeMovesAnchoredElements) {
    Start(1280, 720);
    fb::GameObject* canvas = MakeCanvas();
    fb::GameObject* button = MakeElement("Button", canvas, {1, 0}, {1, 0}, {1, 0}, {-20, 20}, {200, 80});
    ExpectRect(ScreenRect(button), 1060, 20, 1260, 100, "before");
    engine->SetScreenSize(2560, 1440);
    ExpectRect(ScreenRect(button), 2560 - 440, 40, 2560 - 40, 200, "after");
}

// The screen equals the reference size and the anchors are at the lower left corner, so the scale
// is 1 and anchored positions, screen positions and object positions share the same numbers. Each
// block writes one of them and reads the others back.
TEST_F(UiTest, PlacementAndAnchoredPositionFollowEachOther) {
    Start(1280, 720);
    fb::GameObject* canvas = MakeCanvas();
    fb::GameObject* knob = MakeElement("Knob", canvas, {0, 0}, {0, 0}, {0.5f, 0.5f}, {150, 150}, {80, 80});
    auto* rt = knob->GetComponent<fb::RectTransform>();
    EXPECT_EQ(rt->ScreenPosition(), Vec2(150, 150));

    // Code that moves the object (an animation, a joystick knob) moves the rectangle.
    knob->SetPosition({200, 120, 0});
    EXPECT_EQ(rt->ScreenPosition(), Vec2(200, 120));
    EXPECT_EQ(rt->anchoredPosition, Vec2(200, 120));
    // The pivot is in the middle of an 80x80 box, so the rectangle reaches 40 pixels each way from
    // (200, 120).
    ExpectRect(rt->ScreenRect(), 160, 80, 240, 160, "moved");

    // A new anchored position moves the object.
    rt->anchoredPosition = {300, 310};
    EXPECT_EQ(rt->ScreenPosition(), Vec2(300, 310));
    EXPECT_EQ(knob->Position(), fb::Vec3(300, 310, 0));

    // Setting the screen position has to be stored as an anchored position, or the next layout
    // would put the knob back at (300, 310).
    rt->SetScreenPosition({640, 360});
    EXPECT_EQ(rt->anchoredPosition, Vec2(640, 360));
}

TEST_F(UiTest, ReparentingKeepsTheLayoutOrTheWorldPlacement) {
    Start(1920, 1080);  // canvas scale 1.5
    fb::GameObject* canvas = MakeCanvas();
    fb::GameObject* panel = MakeElement("Panel", canvas, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 400});

    // Made outside the canvas (as a template instance is), then placed keeping its layout.
    fb::GameObject* icon = MakeElement("Icon", nullptr, {0, 1}, {0, 1}, {0, 1}, {25, -25}, {50, 50});
    // Passing false keeps the layout fields and lets the new parent decide the place. The 25 unit
    // margin becomes 37.5 pixels at scale 1.5, and the far edge, 75 units in, becomes 112.5.
    icon->SetParent(canvas, false);
    ExpectRect(ScreenRect(icon), 37.5f, 1080 - 112.5f, 112.5f, 1080 - 37.5f, "icon under canvas");

    // Moved under the panel keeping its screen placement: the anchored position changes.
    UiRect before = ScreenRect(icon);
    // Passing true does the opposite: the pixels stay and the anchored position is solved anew
    // against the panel's top left corner. That gives (-75, 195), which puts the icon's pivot left
    // of the panel and above it.
    icon->SetParent(panel, true);
    ExpectRect(ScreenRect(icon), before.min.x, before.min.y, before.max.x, before.max.y, "kept world");
    auto* rt = icon->GetComponent<fb::RectTransform>();
    // Top-left of the panel is at (150, 750) px; the icon's pivot at (37.5, 1042.5) px.
    EXPECT_NEAR(rt->anchoredPosition.x, (37.5f - 150) / 1.5f, 0.01f);
    EXPECT_NEAR(rt->anchoredPosition.y, (1042.5f - 750) / 1.5f, 0.01f);
}

// The reported rectangle is the upright box around the element after its own and its parents'
// scale and rotation, not the unscaled size in the layout fields.
TEST_F(UiTest, ScaledAndRotatedElementsReportTheirBox) {
    Start(1280, 720);
    fb::GameObject* canvas = MakeCanvas();
    fb::GameObject* panel = MakeBox("Panel", canvas, {0, 0}, {200, 100});
    fb::GameObject* child = MakeElement("Child", panel, {1, 1}, {1, 1}, {1, 1}, {}, {20, 10});
    panel->SetLocalScale({2, 2, 1});  // a pop animation, say
    ExpectRect(ScreenRect(panel), 440, 260, 840, 460, "scaled panel");
    // The child inherits the scale: 20x10 becomes 40x20, still flush with the panel's enlarged top
    // right corner at (840, 460).
    ExpectRect(ScreenRect(child), 800, 440, 840, 460, "child of scaled panel");
    // The scale is undone first so that the next check shows rotation alone. A quarter turn about
    // the centre swaps the sides, leaving a box 100 wide and 200 high.
    panel->SetLocalScale({1, 1, 1});
    panel->SetLocalRotation(90);
    ExpectRect(ScreenRect(panel), 590, 260, 690, 460, "rotated panel");
}

// A frame lays out only what changed: whatever changes above or on an element, the
// next frame's pass (what dumps read) and a direct read both show the new place.
TEST_F(UiTest, ALayoutLeftAsItWasFollowsEveryChangeAboveIt) {
    // One change and where it should leave the inner element. apply is a plain function pointer,
    // so the lambdas can't capture and get everything they touch as arguments.
    struct Change {
        const char* what;
        void (*apply)(fb::Engine&, fb::GameObject* canvas, fb::GameObject* outer, fb::GameObject* inner);
        UiRect inner;  // its screen rectangle afterwards
    };
    // The expected places start from an outer box of 440..840 by 260..460 with the 40x20 inner box
    // in its top right corner. Scaling the parent by 2 moves that corner to (1040, 560) and
    // doubles the inner box to 80x40, giving 960..1040 by 520..560.
    const Change changes[] = {
        {"nothing", [](fb::Engine&, fb::GameObject*, fb::GameObject*, fb::GameObject*) {}, {{800, 440}, {840, 460}}},
        {"the parent moved",
         [](fb::Engine&, fb::GameObject*, fb::GameObject* outer, fb::GameObject*) {
             outer->GetComponent<fb::RectTransform>()->anchoredPosition = {100, 0};
         },
         {{900, 440}, {940, 460}}},
        {"the parent scaled",
         [](fb::Engine&, fb::GameObject*, fb::GameObject* outer, fb::GameObject*) { outer->SetLocalScale({2, 2, 1}); },
         {{960, 520}, {1040, 560}}},
        {"the parent widened",
         [](fb::Engine&, fb::GameObject*, fb::GameObject* outer, fb::GameObject*) { outer->GetComponent<fb::RectTransform>()->size = {600, 200}; },
         {{900, 440}, {940, 460}}},
        {"its own pivot",
         [](fb::Engine&, fb::GameObject*, fb::GameObject*, fb::GameObject* inner) { inner->GetComponent<fb::RectTransform>()->pivot = {0, 0}; },
         {{840, 460}, {880, 480}}},
        {"the screen grew",
         [](fb::Engine& e, fb::GameObject*, fb::GameObject*, fb::GameObject*) { e.SetScreenSize(2560, 1440); },
         {{1600, 880}, {1680, 920}}},
        {"put under the canvas",
         [](fb::Engine&, fb::GameObject* canvas, fb::GameObject*, fb::GameObject* inner) {
             // The anchors stay at (1, 1) but now refer to the canvas, so the element jumps to the
             // top right corner of the screen.
             inner->SetParent(canvas, false);
         },
         {{1240, 700}, {1280, 720}}},
    };
    for (const Change& c : changes) {
        // Each case starts afresh, so the changes don't add up.
        Start(1280, 720);
        fb::GameObject* canvas = MakeCanvas();
        fb::GameObject* outer = MakeBox("Outer", canvas, {0, 0}, {400, 200});
        fb::GameObject* inner = MakeElement("Inner", outer, {1, 1}, {1, 1}, {1, 1}, {}, {40, 20});
        // Lets the layout come to rest first. Elements still new when changed would be laid out
        // anyway, and the test would not show that the change itself was noticed.
        Frames(3);
        c.apply(*engine, canvas, outer, inner);
        Frames();
        const UiRect& want = c.inner;
        // Checked before the direct read below, so that nothing that read works out can stand in
        // for what the frame's pass left behind.
        ExpectRect(inner->GetComponent<fb::RectTransform>()->LastScreenRect(), want.min.x, want.min.y, want.max.x, want.max.y,
                   std::string(c.what) + ", as the frame left it");
        ExpectRect(ScreenRect(inner), want.min.x, want.min.y, want.max.x, want.max.y, c.what);
    }
}

TEST_F(UiTest, SceneFilesBuildUiAndDumpsShowIt) {
    // In nlohmann's brace lists, a list made up only of pairs that start with a string becomes an
    // object and any other list an array. That is why an object with a single key, such as group,
    // needs double braces. The slider's fill names a child that comes later in the file, so the
    // reference has to resolve to an object not yet read at that point.
    nlohmann::json scene = {{"objects",
                             {{{"name", "Canvas"},
                               {"components", {{{"type", "Canvas"}, {"sortOrder", 2}}}},
                               {"children",
                                {{{"name", "Title"},
                                  {"components",
                                   {{{"type", "RectTransform"},
                                     {"anchorMin", {0.5, 1}},
                                     {"anchorMax", {0.5, 1}},
                                     {"pivot", {0.5, 1}},
                                     {"anchoredPosition", {0, -20}},
                                     {"size", {400, 50}}},
                                    {{"type", "UiText"},
                                     {"text", "<color=yellow>Hello</color>"},
                                     {"alignment", "Center"},
                                     {"color", "#ff000080"}}}}},
                                 {{"name", "Group"}, {"components", {{{"type", "ToggleGroup"}}}}},
                                 {{"name", "Left"},
                                  {"components",
                                   {{{"type", "RectTransform"}},
                                    {{"type", "Toggle"}, {"isOn", true}, {"group", {{"object", "Canvas/Group"}}}}}}},
                                 {{"name", "Volume"},
                                  {"components",
                                   {{{"type", "RectTransform"}},
                                    {{"type", "Slider"},
                                     {"value", 0.25},
                                     {"fill", {{"object", "Canvas/Volume/Fill"}}}}}},
                                  {"children",
                                   {{{"name", "Fill"},
                                     {"components",
                                      {{{"type", "RectTransform"}, {"anchorMax", {0, 1}}, {"size", {0, 0}}}}}}}}}}}}}}};
    // The scene must be on disk before LoadSceneNow looks it up by name.
    dir.Write("content/scenes/Menu.json", scene.dump());
    Start(1280, 720);
    ASSERT_TRUE(engine->LoadSceneNow("Menu"));
    Frames();

    auto* title = engine->FindPath("Canvas/Title")->GetComponent<fb::UiText>();
    EXPECT_EQ(title->alignment, fb::UiTextAlign::Center);
    EXPECT_EQ(title->Visible(), "Hello");
    // Anchored to the top centre and 20 units down, the 400x50 box spans 440..840 across and
    // 650..700 up; the scale is 1 here.
    ExpectRect(ScreenRect(&title->Object()), 440, 650, 840, 700, "title");
    auto* toggle = engine->FindPath("Canvas/Left")->GetComponent<fb::Toggle>();
    EXPECT_EQ(toggle->group.get(), engine->FindPath("Canvas/Group")->GetComponent<fb::ToggleGroup>());
    auto* fill = engine->FindPath("Canvas/Volume/Fill")->GetComponent<fb::RectTransform>();
    // The file gives the fill an anchorMax.x of 0, so a quarter here can only come from the
    // slider's value of 0.25.
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.25f);  // the slider placed its fill

    nlohmann::json dump = fb::DumpObject(*engine, title->Object());
    // Stops the test before the fixed indexes below are used. They rely on components being dumped
    // in the order the scene lists them: RectTransform, then UiText.
    ASSERT_EQ(dump["components"].size(), 2u);
    EXPECT_EQ(dump["components"][1]["fields"]["text"], "<color=yellow>Hello</color>");
    nlohmann::json box = dump["components"][0]["fields"]["_screenRect"];
    // The dump gives the rectangle as a centre and half sizes: 440..840 by 650..700 becomes (640,
    // 675) and (200, 25).
    EXPECT_EQ(box["center"].get<std::vector<float>>(), (std::vector<float>{640, 675})) << dump.dump();
    EXPECT_EQ(box["extents"].get<std::vector<float>>(), (std::vector<float>{200, 25})) << dump.dump();
}

// Panels lay out multi-line labels by their preferred size: the widest line across,
// every line down, tags taking no room, in canvas units whatever the screen.
TEST_F(UiTest, LabelsMeasureTheirWidestLineAndEveryLine) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        Start(w, h);
        fb::GameObject* canvas = MakeCanvas();
        // Each call makes a new label, so the measurements don't affect one another.
        auto label = [&](const char* text) {
            auto* t = MakeBox("Label", canvas, {}, {400, 100})->AddComponent<fb::UiText>();
            t->fontSize = 20;
            t->text = text;
            return t;
        };
        fb::TextSize one = label("Current Distance : 12.5")->Measure();
        // The middle line is the widest and has the same text as the single label, which is why
        // the two widths must agree. The last line shows as just "x" but still counts as a full
        // line in the height.
        fb::TextSize three = label("Total Distance : 3.0\nCurrent Distance : 12.5\n<color=red>x</color>")->Measure();
        std::string what = std::to_string(w) + "x" + std::to_string(h);
        EXPECT_EQ(three.lines, 3) << what;
        EXPECT_NEAR(three.width, one.width, 0.5f) << what;
        EXPECT_NEAR(three.height, 3 * three.lineHeight, 0.5f) << what;
        EXPECT_NEAR(one.lineHeight, 20 * 1.17f, 3.0f) << what;  // about the font's line skip
        EXPECT_NEAR(one.width, 220, 40) << what;                 // about 11 units a character

        auto* wrapped = label("Do you really want to quit the level now?");
        // Has to be taken before wrapping is turned on, as the reference width for the narrower
        // box.
        float unwrapped = wrapped->PreferredSize().x;
        wrapped->wrap = true;
        // At 0.6 of the unwrapped width the text can't fit on one line, while two lines offer 1.2
        // times the room it needs, so exactly two are expected.
        wrapped->Object().GetComponent<fb::RectTransform>()->size = {unwrapped * 0.6f, 100};
        EXPECT_EQ(wrapped->Measure().lines, 2) << what;
        EXPECT_LE(wrapped->PreferredSize().x, unwrapped * 0.6f + 0.5f) << what;
    }
}

// Lists the canvases from back to front. Tests compare names, so a failure shows the whole order
// at once.
std::vector<std::string> DrawOrderNames(fb::Engine& engine) {
    std::vector<std::string> names;
    for (fb::Canvas* c : fb::Canvas::InDrawOrder(engine)) names.push_back(c->Object().Name());
    return names;
}

// Covers which canvases count as roots as well as how they are sorted. Older comes before A
// because its object was made first, although its canvas component was added last.
TEST_F(UiTest, RootCanvasesDrawBySortOrderThenByTheirObjectsCreation) {
    Start();
    fb::GameObject* older = engine->CreateObject("Older");  // gets its canvas last
    MakeCanvas("A");
    fb::GameObject* b = MakeCanvas("B");
    fb::GameObject* c = MakeCanvas("C");
    MakeCanvas("Back", -1);
    fb::GameObject* nested = engine->CreateObject("Nested", c);
    // Were it treated as a root, -5 would put it in front of Back in the list.
    nested->AddComponent<fb::Canvas>()->sortOrder = -5;  // below another canvas: a plain element
    older->AddComponent<fb::Canvas>();
    EXPECT_EQ(DrawOrderNames(*engine), (std::vector<std::string>{"Back", "Older", "A", "B", "C"}));

    // Disabling the component and deactivating the object both remove a canvas from the list.
    // Deactivating C also takes the nested canvas with it, so that one doesn't move up to be a
    // root.
    b->GetComponent<fb::Canvas>()->SetEnabled(false);
    c->SetActive(false);
    EXPECT_EQ(DrawOrderNames(*engine), (std::vector<std::string>{"Back", "Older", "A"}));
    c->SetActive(true);
    // Here only the component is off and the object stays active, so the nested canvas has no
    // working canvas above it. Its own sort order now counts, and -5 puts it before Back at -1.
    c->GetComponent<fb::Canvas>()->SetEnabled(false);  // its nested canvas now owns a tree
    EXPECT_EQ(DrawOrderNames(*engine), (std::vector<std::string>{"Nested", "Back", "Older", "A"}));

    // A canvas held after its object is gone, and another engine's canvas, are never listed.
    std::shared_ptr<fb::Canvas> held = older->GetComponentShared<fb::Canvas>();
    // The shared pointer taken above keeps the component in memory past the object's end. Being
    // alive must therefore not be enough to be listed.
    engine->Destroy(older);
    Frames();
    // A second engine in the same process; both lists are checked, so a canvas showing up under
    // the wrong engine is caught either way.
    fb::Engine other{fb::EngineConfig{}};
    other.CreateObject("Elsewhere")->AddComponent<fb::Canvas>();
    EXPECT_EQ(DrawOrderNames(*engine), (std::vector<std::string>{"Nested", "Back", "A"}));
    EXPECT_EQ(DrawOrderNames(other), (std::vector<std::string>{"Elsewhere"}));
    EXPECT_TRUE(held->IsDestroyed());
}

}  // namespace
}  // namespace fbtest
