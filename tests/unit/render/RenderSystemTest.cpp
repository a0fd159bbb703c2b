/*
 * Checks rendering by the pixels it leaves: a test builds a small scene, steps the engine with
 * Frame and compares pixels, counted from the bottom-left, with the colours it expects.
 * AddCamera's half height of 5 on a 160x160 target makes one unit 16 pixels, the scale on which
 * AtWorld and many of the pixel positions rest. Frame also refills the shared pixel buffer and its
 * width and height, so a change to the scene shows only after another Frame. Overlays draw
 * straight in pixels and need no camera. The band's line is also tested alone, without an engine.
 */
#include <SDL_image.h>
#include <gmock/gmock.h>

#include <filesystem>

#include "platform/render/LineRenderer.h"
#include "platform/render/SdlDrawContext.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TerrainPath.h"
#include "platform/render/TextRenderer.h"
#include "platform/data/JsonSceneLoader.h"
#include "tests/unit/render/RenderTestSupport.h"

namespace fbtest {
namespace {

using fb::Vec2;

const fb::Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kGreen{0, 1, 0, 1};
// What the opaque colours above read back as: a channel of 1 comes back as 255, so exact
// comparison works where nothing blends.
const Rgb kRedPx{255, 0, 0}, kBluePx{0, 0, 255}, kGreenPx{0, 255, 0};

// Makes a box of 2x2 units, 32 pixels a side at the default scale, reaching one unit to each side
// of its position. Returns the pointer it was given, so a test can go on to hide or disable the
// renderer.
fb::SpriteRenderer* Square(fb::SpriteRenderer* s, fb::Color c, int order = 0) {
    s->shape = fb::SpriteShape::Box;
    s->size = {2, 2};
    s->color = c;
    s->sortingOrder = order;
    return s;
}

TEST_F(RenderTest, ClearsWithTheMainCameraBackgroundAndDrawsWhereTheCameraLooks) {
    StartEngine();
    fb::Camera* cam = AddCamera({0, 0, 1, 1});
    Square(Add<fb::SpriteRenderer>("A", {3, 0, 0}), kRed);
    Frame();
    EXPECT_EQ(AtWorld(-3, 0), kBluePx);
    EXPECT_EQ(AtWorld(3, 0), kRedPx);
    cam->Object().SetPosition({3, 0, -10});  // the square is now in the middle
    Frame();
    // Read with At, because AtWorld takes the camera to be at the origin with a half height of 5,
    // and from here on that no longer holds.
    EXPECT_EQ(At(80, 80), kRedPx);
    cam->size = 10;  // zoomed out: 8 px per unit, the 2-unit square is 16 px wide
    Frame();
    // The square now spans columns 72 to 88, so column 87 is still inside it and column 89 is just
    // past its right edge.
    EXPECT_EQ(At(80 + 7, 80), kRedPx);
    EXPECT_EQ(At(80 + 9, 80), kBluePx);
}

TEST_F(RenderTest, DrawOrderIsSortingOrderThenFartherZFirst) {
    StartEngine();
    AddCamera();
    // Later in the scene but lower order: below.
    Square(Add<fb::SpriteRenderer>("High", {0, 0, 0}), kRed, 1);
    Square(Add<fb::SpriteRenderer>("Low", {0.5f, 0, 0}), kBlue, 0);
    // Same order: the nearer (smaller z) one on top, whatever the scene order.
    Square(Add<fb::SpriteRenderer>("Near", {-5, 0, -1}), kGreen, 5);
    Square(Add<fb::SpriteRenderer>("Far", {-4.5f, 0, 2}), kBlue, 5);
    Frame();
    // Probes where the two squares overlap: High spans -1 to 1 and Low -0.5 to 1.5, so 0.25 lies
    // in both and shows which one is on top.
    EXPECT_EQ(AtWorld(0.25f, 0), kRedPx);
    // Near spans -6 to -4 and Far -5.5 to -3.5, so -4.75 lies in both.
    EXPECT_EQ(AtWorld(-4.75f, 0), kGreenPx);
}

TEST_F(RenderTest, InactiveDisabledAndOffScreenRenderersAreNotDrawn) {
    StartEngine();
    AddCamera();
    auto* hidden = Square(Add<fb::SpriteRenderer>("Hidden", {-3, 0, 0}), kRed);
    auto* disabled = Square(Add<fb::SpriteRenderer>("Disabled", {0, 0, 0}), kRed);
    Square(Add<fb::SpriteRenderer>("Far away", {100, 0, 0}), kRed);
    Square(Add<fb::SpriteRenderer>("Shown", {3, 0, 0}), kGreen);
    hidden->Object().SetActive(false);
    disabled->SetEnabled(false);
    Frame();
    EXPECT_EQ(AtWorld(-3, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(AtWorld(0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(AtWorld(3, 0), kGreenPx);
    // Only the square at x = 100 counts as culled, as the view ends at 5. The inactive and the
    // disabled one appear in neither count.
    EXPECT_EQ(render->Stats().drawn, 1);
    EXPECT_EQ(render->Stats().culled, 1);
}

TEST_F(RenderTest, AlphaBlendsOverWhatIsBelow) {
    StartEngine();
    AddCamera({0, 0, 1, 1});
    Square(Add<fb::SpriteRenderer>("Dot", {0, 0, 0}), {1, 0, 0, 0.5f});
    Frame();
    Rgb c = AtWorld(0, 0);
    // Half of 255 is 127.5 for the red on top and for the blue left below it; the tolerance of 2
    // allows for rounding either way.
    EXPECT_NEAR(c.r, 128, 2);
    EXPECT_NEAR(c.b, 127, 2);
}

TEST_F(RenderTest, OverlaysDrawAfterTheWorldInTheirOrderAndCanBeRemoved) {
    StartEngine();
    AddCamera();
    Square(Add<fb::SpriteRenderer>("World", {0, 0, 0}), kRed);
    std::vector<int> calls;
    // Registered first but with the higher order, so the order of registration alone would give
    // the wrong sequence. The returned id is what RemoveOverlay takes.
    int late = render->AddOverlay(10, [&](fb::DrawContext& d) {
        calls.push_back(10);
        d.FillRect({70, 70, 10, 10}, kGreen);
    });
    render->AddOverlay(-5, [&](fb::DrawContext& d) {
        calls.push_back(-5);
        d.FillRect({70, 70, 20, 20}, kBlue);
    });
    Frame();
    EXPECT_EQ(calls, (std::vector<int>{-5, 10}));
    // Green covers 70 to 80 and blue 70 to 90 both ways. They share (75, 75), where the later
    // green wins, while (85, 85) is blue alone.
    EXPECT_EQ(At(75, 75), kGreenPx);
    EXPECT_EQ(At(85, 85), kBluePx);
    EXPECT_EQ(At(70 + 10, 90 + 1), kRedPx);  // the world shows around the overlays
    render->RemoveOverlay(late);
    Frame();
    EXPECT_EQ(At(75, 75), kBluePx);
}

TEST_F(RenderTest, ClipLimitsDrawingToTheOverlapOfEveryRectanglePushed) {
    StartEngine();
    render->AddOverlay(0, [&](fb::DrawContext& d) {
        d.PushClip({20, 20, 60, 60});
        // The first clip spans 20 to 80 both ways, this one 50 to 150 across and 0 to 100 up,
        // which leaves 50 to 80 across and 20 to 80 up.
        d.PushClip({50, 0, 100, 100});
        d.FillRect({0, 0, 160, 160}, kRed);
        d.DrawText("clipped text", {0, 60}, fb::TextStyle{}, kGreen);
        d.PopClip();
        // One pop brings back the first clip, not the whole screen; the circle lies inside that
        // one but left of the second.
        d.FillCircle({30, 30}, 5, kBlue);
        d.PopClip();
        d.FillRect({150, 150, 10, 10}, kGreen);
    });
    Frame();
    EXPECT_EQ(At(60, 30), kRedPx);
    // Inside the first clip only, while (85, 30) below is inside the second only; both must stay
    // black although the red rectangle covers the whole target.
    EXPECT_EQ(At(40, 40), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(85, 30), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(30, 30), kBluePx);
    EXPECT_EQ(At(155, 155), kGreenPx);
    for (int x = 0; x < 50; ++x) EXPECT_EQ(At(x, 55).g, 0) << "text left of the clip at x " << x;
}

TEST_F(RenderTest, WorldTextIsDrawnAtItsSizeAndColour) {
    StartEngine();
    AddCamera();
    auto* t = Add<fb::TextRenderer>("MessageText", {0, 0, 0});
    t->text = "+5";
    t->size = 2;  // 32 px
    t->color = {1, 1, 0, 1};
    Frame();
    fb::Box2 b = t->Bounds();
    int lit = 0, outside = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Yellow text on black: the red channel tells glyph pixels from the background, and
            // faint edge pixels under half strength are skipped.
            if (At(x, y).r < 128) continue;
            // Turns the pixel's centre back into world units, the reverse of AtWorld: column 96
            // gives (96.5 - 80) / 16, about 1.03.
            float wx = (static_cast<float>(x) + 0.5f - 80) / 16, wy = (static_cast<float>(y) + 0.5f - 80) / 16;
            // The slack of 0.1 units is 1.6 pixels, enough for edge pixels that straddle the
            // bounds.
            bool inside = std::abs(wx - b.center.x) <= b.extents.x + 0.1f && std::abs(wy - b.center.y) <= b.extents.y + 0.1f;
            ++(inside ? lit : outside);
        }
    }
    EXPECT_GT(lit, 60);
    EXPECT_EQ(outside, 0) << "glyphs stay within the bounds";
}

TEST_F(RenderTest, LinesAndTerrainFillWhatTheyCover) {
    StartEngine();
    AddCamera();
    auto* line = Add<fb::LineRenderer>("Line");
    line->color = kGreen;
    line->SetPositionCount(2);
    line->SetPosition(0, {-4, 3, 0});
    line->SetPosition(1, {4, 3, 0});
    line->SetWidth(0.5f, 0.5f);
    auto* ground = Add<fb::TerrainPath>("Ground", {0, -2, 0});
    ground->closed = false;
    ground->bottom = -5;
    ground->points = {{-6, 0}, {6, 0}};
    ground->color = kBlue;
    ground->edgeColor = kRed;
    ground->edgeWidth = 0.5f;
    Frame();
    EXPECT_EQ(AtWorld(0, 3), kGreenPx);
    // The line is 0.5 thick around y = 3 and so ends at 3.25; 3.5 is clear of it.
    EXPECT_EQ(AtWorld(0, 3.5f), (Rgb{0, 0, 0}));
    // The ground's points are relative to its object, so its line lies at -2. This probe is within
    // the 0.5 wide edge, the next one well below it.
    EXPECT_EQ(AtWorld(0, -2.1f), kRedPx);  // the lighter top edge
    EXPECT_EQ(AtWorld(0, -3.5f), kBluePx);
}

// A backdrop band (fillsView) covers whatever the camera shows: far past both ends of its
// points, at any zoom and window shape, and all the way down; above its line is the sky.
// A band that ends would show the sky in a bottom corner or a side.
TEST_F(RenderTest, ABackdropBandCoversEveryViewBelowItsLine) {
    struct View {
        int width, height;
        float size;  // the camera's half height
        Vec2 at;     // where it looks
    };
    // The band is only 20 units wide. A 320x90 view of size 40 shows about 284 units across, and
    // the one centred on x = 500 holds none of the band's points.
    const View views[] = {
        {160, 160, 5, {0, 0}},    {320, 90, 5, {0, 0}},      {90, 320, 5, {0, 0}},     {160, 160, 60, {0, 0}},
        {320, 90, 40, {-70, 0}},  {320, 90, 40, {90, 10}},   {160, 160, 2, {500, 0}},  {160, 160, 5, {-30, -40}},
    };
    for (const View& v : views) {
        SCOPED_TRACE(std::to_string(v.width) + "x" + std::to_string(v.height) + " size " + std::to_string(v.size) +
                     " at " + std::to_string(v.at.x) + ", " + std::to_string(v.at.y));
        StartEngine(v.width, v.height);
        fb::Camera* camera = AddCamera();
        camera->size = v.size;
        camera->Object().SetPosition({v.at.x, v.at.y, -10});
        auto* band = Add<fb::TerrainPath>("FarHills");
        band->closed = false;
        band->fillsView = true;
        band->points = {{-10, 1}, {-4, 3}, {3, 0.5f}, {10, 2}};  // 20 wide, between 0.5 and 3 high
        band->bottom = -2;
        band->edgeWidth = 0;
        band->color = kBlue;
        Frame();
        for (int x = 0; x < width; ++x) {
            // The bottom of these views is at -2 or lower, beneath the band's lowest point of 0.5,
            // so the band must fill the whole row.
            ASSERT_EQ(At(x, 0), kBluePx) << "column " << x << " at the bottom";
            const float worldY = v.at.y + (static_cast<float>(height - 1) - height / 2.0f) * (2 * v.size / height);
            // The top row is checked only where it is clearly above the highest point, 3. At size
            // 5 around the origin it lies at about 4.94 and must be sky; at size 2 it reaches 1.98
            // and may hold band.
            if (worldY > 3.5f) {
                ASSERT_EQ(At(x, height - 1), (Rgb{0, 0, 0})) << "column " << x << " at the top";
            }
        }
        // StartEngine builds the new engine before its assignment drops the old one, so without
        // this two engines would be alive at once.
        engine.reset();
    }
}

// The band's line past its ends: mirrored end over end, so it joins without a step; too
// narrow a path for the view is held level instead.
TEST(TerrainBandTest, TheLineGoesOnMirroredPastBothEnds) {
    fb::TerrainPath band;
    band.points = {{0, 1}, {2, 3}, {4, 2}};
    using P = std::vector<Vec2>;
    EXPECT_EQ(band.ExtendedLine(1, 3), (P{{0, 1}, {2, 3}, {4, 2}})) << "inside: the points as they are";
    // Mirrored at x = 0, the point at 2 lands on -2 and the one at 4 on -4. On the right the copy
    // runs from 4 to 8 and the next one back from 8 to 12, so whole copies reach past the asked
    // range.
    EXPECT_EQ(band.ExtendedLine(-3, 9), (P{{-4, 2}, {-2, 3}, {0, 1}, {2, 3}, {4, 2}, {6, 3}, {8, 1}, {10, 3}, {12, 2}}));
    band.points = {{4, 2}, {2, 3}, {0, 1}};  // drawn right to left: the same band
    EXPECT_EQ(band.ExtendedLine(-3, 9).front(), (Vec2{-4, 2}));
    band.points = {{0, 1}, {0.001f, 2}};
    // Covering 100 units with a path 0.001 wide would take about 100000 copies, so one level point
    // at each end of the range stands in for them.
    EXPECT_EQ(band.ExtendedLine(-50, 50), (P{{-50, 1}, {0, 1}, {0.001f, 2}, {50, 2}})) << "too narrow to repeat";
}

// The window draws through triangles; the software target fills outlines. Both
// must give the same picture up to their edge fades.
TEST_F(RenderTest, WindowTrianglePathMatchesTheSoftwarePath) {
    StartEngine();
    auto paint = [](fb::DrawContext& d) {
        d.FillRoundedRect({10, 10, 60, 40}, 10, {0.9f, 0.5f, 0.1f, 1});
        d.FillCircle({110, 40}, 25, {0.2f, 0.6f, 0.9f, 1});
        // A concave C whose notch opens to the right: filling it as if it were convex would paint
        // over the notch.
        std::vector<Vec2> c{{10, 70}, {80, 70}, {80, 80}, {25, 80}, {25, 140}, {80, 140}, {80, 150}, {10, 150}};
        d.FillPolygon(c, {0.3f, 0.8f, 0.3f, 1});
        std::vector<Vec2> zig{{90, 80}, {110, 140}, {130, 80}, {150, 140}};
        d.StrokePolyline(zig, 6, {1, 1, 0.4f, 1});
        d.StrokeRoundedRect({90, 10, 60, 60}, 12, 4, {1, 1, 1, 1});
    };
    render->AddOverlay(0, paint);
    Frame();
    // Copied, because the next Frame overwrites the buffer with the picture drawn through
    // triangles.
    std::vector<uint32_t> coverage = pixels;
    static_cast<fb::SdlDrawContext*>(render->Context())->SetUseGeometry(true);
    Frame();
    // A pixel counts as different when nothing within one pixel of it in the
    // other picture is within half a colour step: edges may move by their fade
    // (SDL's software triangles also sample half a pixel off), areas may not.
    auto close = [](uint32_t p, uint32_t q) {
        // Compares red, green and blue in turn; alpha is left out.
        for (int shift : {16, 8, 0}) {
            if (std::abs(static_cast<int>((p >> shift) & 255) - static_cast<int>((q >> shift) & 255)) > 128) return false;
        }
        return true;
    };
    long differing = 0;
    // The outermost pixels are skipped so that the look-up one pixel around stays inside the
    // picture.
    for (int y = 1; y < height - 1; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = close(pixels[static_cast<size_t>(y * width + x)],
                                 coverage[static_cast<size_t>((y + dy) * width + x + dx)]);
            if (!near) ++differing;
        }
    }
    EXPECT_LT(differing, 10);
}

TEST_F(RenderTest, ScreenshotWritesThePngOfTheLastFrameOrSaysWhyNot) {
    // Width and height differ, so a picture written with the two swapped would fail the size
    // checks.
    StartEngine(64, 32);
    AddCamera({1, 0, 0, 1});
    Frame();
    std::string error;
    std::string file = dir / "shot.png";
    ASSERT_TRUE(fb::SaveScreenshot(*engine, file, error)) << error;
    SDL_Surface* png = IMG_Load(file.c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 64);
    EXPECT_EQ(png->h, 32);
    SDL_FreeSurface(png);
    EXPECT_FALSE(fb::SaveScreenshot(*engine, dir / "no/such/folder/shot.png", error));
    EXPECT_THAT(error, testing::HasSubstr("no/such/folder/shot.png"));

    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = dir / "content";
    // This engine never gets InstallRendering, so there is no frame to save and the error has to
    // say so.
    fb::Engine bare(config);
    EXPECT_FALSE(fb::SaveScreenshot(bare, file, error));
    EXPECT_THAT(error, testing::HasSubstr("not installed"));
}

TEST_F(RenderTest, InstallingAgainSwitchesTheTargetOfTheOneSystem) {
    StartEngine(64, 32);
    fb::RenderSystem& again = fb::InstallRendering(*engine, fb::RenderTarget::Headless(40, 20));
    // The same object comes back, so the pointer the fixture holds stays good and the Frame below
    // reads from the new target.
    EXPECT_EQ(&again, render);
    EXPECT_EQ(engine->ScreenWidth(), 40);
    Frame();
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 20);
}

}  // namespace
}  // namespace fbtest
