// Headless pictures of the fixture scenes in tests/fixtures/render, compared
// with the checked-in PNGs there (expected/NAME.png) pixel by pixel with a
// small tolerance (LooksAsCheckedIn). A picture that differs is named with where
// it differs; when the change is meant, run with FB_UPDATE_SCREENSHOTS=1.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/anim/AnimTypes.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/base/Log.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTypes.h"
#include "tests/support/PictureCompare.h"
#include "platform/data/JsonSceneLoader.h"

namespace fbtest {
namespace {

namespace fs = std::filesystem;

const std::string kFixtures = std::string(FB_SOURCE_DIR) + "/tests/fixtures/render";
constexpr int kWidth = 320, kHeight = 240;

class Screenshot : public ::testing::Test {
protected:
    void SetUp() override {
        fb::RegisterCameraTypes();
        fb::RegisterRenderTypes();
        fb::RegisterAnimTypes();
        fb::Log::StartCapture();
        fb::EngineConfig config;
        config.loader = fb::JsonSceneLoader::Factory();
        config.contentDir = kFixtures + "/content";
        config.screenWidth = kWidth;
        config.screenHeight = kHeight;
        engine = std::make_unique<fb::Engine>(config);
        render = &fb::InstallRendering(*engine, fb::RenderTarget::Headless());
    }
    void TearDown() override {
        engine.reset();
        fb::Log::TakeCaptured();
    }

    // Loads the scene, runs `frames` frames of 1/60 s and checks the last one.
    void Check(const std::string& scene, int frames) {
        ASSERT_TRUE(engine->LoadSceneNow(scene)) << "fixture scene " << scene;
        for (int i = 0; i < frames; ++i) engine->Frame(1.0 / 60.0);
        ASSERT_FALSE(engine->QuitRequested()) << "content error while running " << scene;
        const fs::path outDir = fs::path(FB_BINARY_DIR) / "render-screenshots";
        fs::create_directories(outDir);
        const std::string actual = (outDir / (scene + ".png")).string();
        std::string error;
        ASSERT_TRUE(fb::SaveScreenshot(*engine, actual, error)) << error;
        EXPECT_TRUE(LooksAsCheckedIn(actual, kFixtures + "/expected/" + scene + ".png", outDir));
    }

    std::unique_ptr<fb::Engine> engine;
    fb::RenderSystem* render = nullptr;
};

TEST_F(Screenshot, Shapes) {
    // A third of a second in: the pulsing box is a third through its clip.
    Check("Shapes", 20);
}

TEST_F(Screenshot, TerrainTextAndParticles) {
    Check("Terrain", 12);
}

// A UI panel drawn through the same DrawContext calls as the canvas uses: a
// rounded panel with a frame, a title, colour runs, flags and clipped rows.
TEST_F(Screenshot, Panel) {
    render->AddOverlay(0, [](fb::DrawContext& d) {
        const fb::PixelRect panel{30, 20, 260, 200};
        d.FillRect({0, 0, static_cast<float>(d.Width()), static_cast<float>(d.Height())}, {0, 0, 0, 0.35f});
        d.FillRoundedRect(panel, 18, {0.97f, 0.95f, 0.9f, 1});
        d.StrokeRoundedRect(panel, 18, 4, {0.25f, 0.45f, 0.8f, 1});
        fb::TextStyle title;
        title.pixelSize = 22;
        title.bold = true;
        title.align = fb::TextAlign::Center;
        fb::TextSize ts = d.MeasureText("Leaderboard", title);
        d.DrawText("Leaderboard", {panel.Center().x - ts.width / 2, panel.Top() - 12}, title, {0.15f, 0.2f, 0.35f, 1});
        fb::TextStyle row;
        row.pixelSize = 14;
        const char* flags[3] = {"Flags/fr", "Flags/jp", "Flags/br"};
        d.PushClip({panel.x + 10, panel.y + 45, panel.w - 20, 100});
        for (int i = 0; i < 6; ++i) {
            float y = panel.Top() - 52 - static_cast<float>(i) * 24;
            fb::Color ink{0.2f, 0.2f, 0.25f, 1};
            fb::Color yellow{0.85f, 0.65f, 0.0f, 1};
            std::vector<fb::TextRun> runs = {{std::to_string(i + 1) + ". ", ink},
                                             {i == 1 ? "Ann >>> 1520" : "Player >>> 900", i == 1 ? yellow : ink}};
            d.DrawImage(flags[i % 3], {panel.x + 16, y - 14, 16, 11});
            d.DrawText(runs, {panel.x + 40, y}, row);
        }
        d.PopClip();
        d.FillRoundedRect({panel.x + 70, panel.y + 12, 120, 30}, 15, {0.25f, 0.45f, 0.8f, 1});
        fb::TextStyle button;
        button.pixelSize = 16;
        fb::TextSize bs = d.MeasureText("OK", button);
        d.DrawText("OK", {panel.Center().x - bs.width / 2, panel.y + 12 + 15 + bs.height / 2}, button, {1, 1, 1, 1});
    });
    Check("Panel", 1);
}

}  // namespace
}  // namespace fbtest
