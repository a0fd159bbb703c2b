// Pictures of the menus as a player sees them: the real game binary plays
// tests/fixtures/menus/screenshots-WxH.txt at three window shapes (landscape, wide, portrait)
// from a fresh data folder, and each picture is compared with the checked-in one in
// docs/screenshots/menus pixel by pixel with a small tolerance. A picture that differs is
// named with where it differs; when the change is meant, run with FB_UPDATE_SCREENSHOTS=1.

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/Process.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const std::string kSource = FB_SOURCE_DIR;

class MenuScreenshotTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MenuScreenshotTest, MenusAndDialogsLookAsCheckedIn) {
    const std::string size = GetParam();
    fbtest::TempDir dir;
    const auto r = fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && " +
                                      fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") +
                                      " --headless --scene MainMenuScene --seed 1 --size " + size + " --data-dir data --log game.log --script " +
                                      fbtest::ShellQuote(kSource + "/tests/fixtures/menus/screenshots-" + size + ".txt"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* picture : {"menu", "settings", "quit", "levels", "arena"}) {
        const std::string name = std::string(picture) + "-" + size + ".png";
        EXPECT_TRUE(fbtest::LooksAsCheckedIn(dir / name, kSource + "/docs/screenshots/menus/" + name,
                                             fs::path(FB_BINARY_DIR) / "render-screenshots"));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuScreenshotTest, ::testing::Values("1280x720", "1920x1080", "720x1280"),
                         [](const auto& info) { return "Size" + std::string(info.param); });

}  // namespace
