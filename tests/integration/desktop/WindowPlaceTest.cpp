// The window's place under a real window manager (openbox on a virtual X server): five
// starts in a row open where the one before closed. Each start the test reads where the
// frame is (the inner place less the frame's extents), takes the whole screen as a picture
// and compares it with docs/screenshots/window/openbox-start.png (FB_UPDATE_SCREENSHOTS=1
// rewrites it), then closes the game as the desktop would and reads what it kept.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/PictureCompare.h"
#include "tests/support/TempDir.h"
#include "tests/support/XServer.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kSource = FB_SOURCE_DIR;

struct Start {
    int frameX = 0, frameY = 0;  // the frame's top-left on the screen
    json kept;                   // window.json after the game closed
};

TEST(WindowPlaceTest, FiveStartsUnderAWindowManagerOpenWhereTheLastOneClosed) {
    fbtest::TempDir dir;
    fbtest::XServer x;
    ASSERT_TRUE(x.Start("1600x900x24")) << "no virtual X server would start";
    ASSERT_TRUE(x.StartWindowManager(dir / "home")) << "openbox did not take the screen";
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("SDL_RENDER_DRIVER", "software", 1);  // the picture does not hang on the GL driver
    ::unsetenv("SDL_VIDEODRIVER");
    ::unsetenv("WAYLAND_DISPLAY");
    // A still scene, so that the picture shows only where the window is.
    dir.Write("idle.txt", "wait 0.25\ndump " + (dir / "up.json") + "\nwait 300\nquit\n");
    const fs::path kept = fs::path(FB_BINARY_DIR) / "render-screenshots";
    fs::create_directories(kept);

    std::vector<Start> starts;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("start " + std::to_string(i + 1));
        fs::remove(dir / "up.json");
        // The last start's window is gone before the next one opens.
        ASSERT_TRUE(fbtest::WaitUntil([&] { return x.FindWindow("Flingball") == 0; }, std::chrono::seconds(10)));
        const pid_t game =
            fbtest::Spawn({std::string(FB_BINARY_DIR) + "/flingball", "--content",
                           kSource + "/tests/fixtures/desktop/content", "--script", dir / "idle.txt", "--data-dir",
                           dir / "data", "--log", dir / "game.log"});
        ASSERT_GT(game, 0);
        Window client = 0;
        long left = 0, right = 0, top = 0, bottom = 0;
        const bool shown = fbtest::WaitUntil(
            [&] {
                client = x.FindWindow("Flingball");
                return client && fs::exists(dir / "up.json") && x.FrameExtents(client, left, right, top, bottom);
            },
            std::chrono::seconds(20));
        if (!shown) fbtest::Finish(game, std::chrono::milliseconds(0));
        ASSERT_TRUE(shown) << fbtest::TempDir::Read(dir / "game.log");
        // The window manager has framed and placed it; give the frame a moment to be drawn.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        Start s;
        int innerX = 0, innerY = 0;
        ASSERT_TRUE(x.InnerPlace(client, innerX, innerY));
        s.frameX = innerX - static_cast<int>(left);
        s.frameY = innerY - static_cast<int>(top);
        EXPECT_GT(top, 0) << "openbox gives the window a title bar";
        std::string error;
        const std::string picture = dir / ("start-" + std::to_string(i + 1) + ".png");
        ASSERT_TRUE(x.SaveScreen(picture, error)) << error;
        EXPECT_TRUE(fbtest::LooksAsCheckedIn(picture, kSource + "/docs/screenshots/window/openbox-start.png", kept));
        // Closed as the desktop closes it; the place is kept on the way out.
        ::kill(game, SIGTERM);
        ASSERT_EQ(fbtest::Finish(game, std::chrono::seconds(10)), 0) << fbtest::TempDir::Read(dir / "game.log");
        s.kept = json::parse(fbtest::TempDir::Read(dir / "data/window.json"), nullptr, false);
        ASSERT_TRUE(s.kept.is_object());
        starts.push_back(s);
    }

    // The first start is centred by its inner size; every later one opens where it closed.
    EXPECT_EQ(starts[0].frameX, (1600 - 1280) / 2);
    EXPECT_EQ(starts[0].frameY, (900 - 720) / 2);
    for (const Start& s : starts) {
        EXPECT_EQ(s.frameX, starts[0].frameX);
        EXPECT_EQ(s.frameY, starts[0].frameY);
        // What is kept is the frame's place and the inner size.
        EXPECT_EQ(s.kept["x"], s.frameX);
        EXPECT_EQ(s.kept["y"], s.frameY);
        EXPECT_EQ(s.kept["width"], 1280);
        EXPECT_EQ(s.kept["height"], 720);
        EXPECT_EQ(s.kept["fullscreen"], false);
    }
}

}  // namespace
