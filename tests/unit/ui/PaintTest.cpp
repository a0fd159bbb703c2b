// What the UI draws, in which order and where, recorded through a drawing context
// that writes down its calls.

#include <cstdio>

#include "platform/render/DrawContext.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Outline.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/UiClip.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiPainter.h"
#include "platform/ui/UiSetup.h"
#include "platform/ui/UiText.h"
#include "tests/unit/ui/UiTestSupport.h"

namespace fbtest {
namespace {

using fb::Color;
using fb::PixelRect;
using fb::Vec2;

std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", std::round(v * 100) / 100);
    return buf;
}
std::string Rect(const PixelRect& r) { return Num(r.x) + "," + Num(r.y) + " " + Num(r.w) + "x" + Num(r.h); }
std::string Col(Color c) { return "(" + Num(c.r) + " " + Num(c.g) + " " + Num(c.b) + " " + Num(c.a) + ")"; }

// Turns painting into a list of strings in call order, so a test can compare a whole frame at
// once. Calls whose arguments matter here are written out in full, the others leave just a name.
// The reported size stays 1280x720 even in the test that enlarges the engine's screen.
class RecordingContext : public fb::DrawContext {
public:
    std::vector<std::string> calls;

    int Width() const override { return 1280; }
    int Height() const override { return 720; }
    void FillRect(const PixelRect& r, Color c) override { calls.push_back("rect " + Rect(r) + " " + Col(c)); }
    void FillRoundedRect(const PixelRect& r, float radius, Color c) override {
        calls.push_back("rounded " + Rect(r) + " r" + Num(radius) + " " + Col(c));
    }
    void FillEllipse(Vec2, Vec2, Color) override { calls.push_back("ellipse"); }
    void FillPolygon(std::span<const Vec2>, Color) override { calls.push_back("polygon"); }
    void FillConvexPolygon(std::span<const Vec2>, Color) override { calls.push_back("convex"); }
    void StrokePolyline(std::span<const Vec2>, float, float, Color, bool) override { calls.push_back("polyline"); }
    void StrokeRoundedRect(const PixelRect&, float, float, Color) override { calls.push_back("stroke"); }
    void FillTriangles(std::span<const fb::DrawVertex>) override { calls.push_back("triangles"); }
    // A single image exists, 16x11 in size. For other names it returns false and leaves the size
    // untouched, which is how a missing image is simulated.
    bool ImageSize(std::string_view name, Vec2& size) override {
        if (name != "Flags/SE") return false;
        size = {16, 11};
        return true;
    }
    void DrawImage(std::string_view name, const PixelRect& r, Color tint) override {
        calls.push_back("image " + std::string(name) + " " + Rect(r) + " " + Col(tint));
    }
    void DrawImageQuad(std::string_view, const std::array<Vec2, 4>&, Color) override { calls.push_back("quad"); }
    // Uses the real measurement, so aligned text lands where it would on a real context. Measuring
    // is not recorded, since it draws nothing.
    fb::TextSize MeasureText(std::span<const fb::TextRun> runs, const fb::TextStyle& style) override {
        return fb::MeasureText(runs, style);
    }
    // One label is one entry however many colours it has; its runs follow each other as
    // [text](colour).
    void DrawText(std::span<const fb::TextRun> runs, Vec2 topLeft, const fb::TextStyle& style) override {
        std::string s = "text " + Num(topLeft.x) + "," + Num(topLeft.y) + " px" + Num(style.pixelSize);
        for (const auto& r : runs) s += " [" + r.text + "]" + Col(r.color);
        calls.push_back(s);
    }
    void PushClip(const PixelRect& r) override { calls.push_back("clip " + Rect(r)); }
    void PopClip() override { calls.push_back("unclip"); }
};

class PaintTest : public UiTest {
protected:
    void SetUp() override {
        // The base set-up and Start must come first, because the canvas is created in the engine
        // they prepare.
        UiTest::SetUp();
        Start(1280, 720);
        canvas = MakeCanvas();
    }
    std::vector<std::string> Paint() {
        // A new context for each call means a result holds that one paint. No frame is run, so
        // changes made just before show up without time passing.
        RecordingContext dc;
        fb::PaintUi(*engine, dc);
        return dc.calls;
    }
    fb::UiImage* Panel(const std::string& name, fb::GameObject* parent, Vec2 at, Vec2 size, Color c) {
        auto* image = MakeBox(name, parent, at, size)->AddComponent<fb::UiImage>();
        image->color = c;
        return image;
    }
    fb::GameObject* canvas = nullptr;
};

TEST_F(PaintTest, DrawsDepthFirstWithLaterSiblingsOnTopAndCanvasesBySortOrder) {
    fb::UiImage* back = Panel("Back", canvas, {}, {400, 200}, {1, 0, 0, 1});
    // Child is painted before Front although both lie under the canvas, because a subtree is
    // finished before the next sibling starts. Centred in its parent, it begins at 640 - 50 = 590
    // and 360 - 25 = 335.
    Panel("Child", &back->Object(), {0, 0}, {100, 50}, {0, 1, 0, 1});
    Panel("Front", canvas, {300, 0}, {100, 100}, {0, 0, 1, 1});
    fb::GameObject* top = MakeCanvas("Top", 1);
    Panel("Dialog", top, {}, {10, 10}, {1, 1, 1, 1});
    fb::GameObject* hidden = &Panel("Hidden", canvas, {}, {5, 5}, {0, 0, 0, 1})->Object();
    hidden->SetActive(false);
    // An inactive object and a disabled image are two separate ways to hide something, and neither
    // may leave a call in the list.
    Panel("Disabled", canvas, {}, {5, 5}, {0, 0, 0, 1})->SetEnabled(false);

    EXPECT_EQ(Paint(), (std::vector<std::string>{
                           "rect 440,260 400x200 (1 0 0 1)",
                           "rect 590,335 100x50 (0 1 0 1)",
                           "rect 890,310 100x100 (0 0 1 1)",
                           "rect 635,355 10x10 (1 1 1 1)",
                       }));
    // Top was created after the main canvas, so coming first now can only be due to its sort
    // order.
    top->GetComponent<fb::Canvas>()->sortOrder = -1;
    EXPECT_EQ(Paint().front(), "rect 635,355 10x10 (1 1 1 1)");
}

TEST_F(PaintTest, ButtonsTintTheirImageAndOutlinesGoUnderneath) {
    fb::UiImage* image = Panel("Button", canvas, {}, {200, 80}, {1, 1, 1, 1});
    image->cornerRadius = 10;
    auto* button = image->Object().AddComponent<fb::Button>();
    button->pressedTint = {0.5f, 0.5f, 0.5f, 1};
    Down({640, 360});
    // The white image is multiplied by the pressed tint, giving mid grey. Down sends no matching
    // release, so the button is still held when the frame is painted.
    EXPECT_EQ(Paint(), (std::vector<std::string>{"rounded 540,320 200x80 r10 (0.5 0.5 0.5 1)"}));
    Up({640, 360});
    button->interactable = false;
    button->disabledTint = {1, 1, 1, 0.5f};
    auto* outline = image->Object().AddComponent<fb::Outline>();
    outline->distance = {2, 3};
    outline->color = {0, 0, 0, 1};
    // The outline is four copies of the shape shifted by ±2 and ±3 px, painted before the image so
    // that it covers their middle. They keep the corner radius, and the disabled tint's alpha
    // fades them too: 1 * 0.5 = 0.5.
    EXPECT_EQ(Paint(), (std::vector<std::string>{
                           "rounded 542,323 200x80 r10 (0 0 0 0.5)",
                           "rounded 538,323 200x80 r10 (0 0 0 0.5)",
                           "rounded 542,317 200x80 r10 (0 0 0 0.5)",
                           "rounded 538,317 200x80 r10 (0 0 0 0.5)",
                           "rounded 540,320 200x80 r10 (1 1 1 0.5)",
                       }));
    outline->SetEnabled(false);
    EXPECT_EQ(Paint().size(), 1u);
}

TEST_F(PaintTest, LabelsDrawTheirColouredRunsAlignedInTheirRectangle) {
    engine->SetScreenSize(1920, 1080);  // scale 1.5: sizes and offsets in pixels grow with it
    auto* label = MakeBox("Label", canvas, {}, {400, 100})->AddComponent<fb::UiText>();
    label->text = "<color=yellow>New level best : 5 jumps !!!</color>";
    label->fontSize = 20;
    label->color = {1, 1, 1, 1};
    fb::TextSize size = label->Measure();  // canvas units
    // The box of 400x100 units covers 600x150 px at scale 1.5, so its left edge is 300 px from the
    // centre and its top 75 px above it. The font grows likewise, from 20 to 30 px.
    const float left = 960 - 300, top = 540 + 75;

    std::vector<std::string> calls = Paint();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "text " + Num(left) + "," + Num(top) + " px30 [New level best : 5 jumps !!!](1 1 0 1)");

    label->alignment = fb::UiTextAlign::BottomRight;
    calls = Paint();
    ASSERT_EQ(calls.size(), 1u);
    // The string is cut at " px" so that just the position is compared. The origin is the text's
    // top-left corner, found by going back from the box's bottom-right corner by the measured
    // size. The height is added because y points up, and the result is rounded to whole pixels.
    EXPECT_EQ(calls[0].substr(0, calls[0].find(" px")),
              "text " + Num(std::round(960 + 300 - size.width * 1.5f)) + "," + Num(std::round(540 - 75 + size.height * 1.5f)));

    label->text = "";
    EXPECT_TRUE(Paint().empty());
}

TEST_F(PaintTest, ClipsLimitTheirChildrenAndImagesKeepTheirAspect) {
    // The list's own image is painted before the clip starts: the clip applies to the children,
    // not to the object that carries it.
    fb::UiImage* list = Panel("List", canvas, {}, {200, 100}, {1, 1, 1, 1});
    list->Object().AddComponent<fb::UiClip>();
    fb::UiImage* flag = Panel("Flag", &list->Object(), {}, {32, 32}, {1, 1, 1, 1});
    flag->image.name = "Flags/SE";
    // 16x11 fits into 32x32 at twice its size, limited by the width, so it is drawn 32x22. The
    // spare height is split evenly, which puts it at 360 - 11 = 349.
    flag->preserveAspect = true;
    // An unknown image name draws nothing at all, not even a plain rectangle in the image's
    // colour.
    Panel("Missing", &list->Object(), {}, {32, 32}, {1, 1, 1, 1})->image.name = "Nope";
    Panel("After", canvas, {}, {10, 10}, {0, 0, 0, 1});
    EXPECT_EQ(Paint(), (std::vector<std::string>{
                           "rect 540,310 200x100 (1 1 1 1)",
                           "clip 540,310 200x100",
                           "image Flags/SE 624,349 32x22 (1 1 1 1)",
                           "unclip",
                           "rect 635,355 10x10 (0 0 0 1)",
                       }));
}

TEST_F(PaintTest, TextFieldsShowTextOrPlaceholderAndACaretWhileFocused) {
    auto* field = MakeBox("Name", canvas, {}, {400, 60})->AddComponent<fb::TextInput>();
    field->placeholder = "Your name";
    field->fontSize = 20;
    std::vector<std::string> calls = Paint();
    // A fatal check, since the lines below index into the list. Unfocused, the field paints a
    // clip, its text and the unclip; focus adds the caret as a fourth call before the unclip.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "clip 440,330 400x60");
    EXPECT_NE(calls[1].find("[Your name](0.5 0.5 0.5 1)"), std::string::npos) << calls[1];
    EXPECT_EQ(calls[2], "unclip");

    field->SetText("Zoë");
    field->Focus();
    field->SetCaret(2);
    calls = Paint();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_NE(calls[1].find("[Zoë]"), std::string::npos) << calls[1];
    fb::TextStyle style;
    style.pixelSize = 20;
    // The text starts 8 px inside the field's left edge at 440, and the caret stands after the two
    // characters before it. Its x is checked alone, so its height and thickness can change freely.
    float caretX = std::round(440 + 8) + fb::MeasureText("Zo", style).width;
    EXPECT_EQ(calls[2].substr(0, calls[2].find(',')), "rect " + Num(caretX)) << calls[2];

    for (int i = 0; i < 40; ++i) Frames();  // two thirds of a second: the caret blinks off
    EXPECT_EQ(Paint().size(), 3u);
}

// The UI draws after the world whether rendering was installed before or after it.
TEST_F(PaintTest, JoinsTheRenderersOverlaysOnceInEitherInstallOrder) {
    Panel("Panel", canvas, {}, {100, 100}, {1, 0, 0, 1});
    fb::RenderSystem& late = fb::InstallRendering(*engine, fb::RenderTarget::Headless());
    Frames(2);
    EXPECT_EQ(late.Stats().overlays, 1);

    Start(320, 200);
    fb::RenderSystem& early = fb::InstallRendering(*engine, fb::RenderTarget::Headless());
    fb::InstallUi(*engine);  // a second time changes nothing
    Frames(2);
    // A repeated InstallUi must not register a second overlay, which would be counted here as 2.
    EXPECT_EQ(early.Stats().overlays, 1);
}

}  // namespace
}  // namespace fbtest
