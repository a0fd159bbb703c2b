// Under a virtual X server (where OpenGL could only be drawn by the processor) the window
// shows our own software frame by default, without the GL stack, and what the screen shows
// is the headless frame of the same moment pixel for pixel: the test stops the game at some
// moment of its script and looks at the screen, and the picture must be one of the frames
// the same script draws headless around that moment. Asked for, OpenGL is still used.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/PictureCompare.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/XServer.h"

namespace {

namespace fs = std::filesystem;
using fbtest::Finish;
using fbtest::Spawn;

const std::string kGame = std::string(FB_BINARY_DIR) + "/flingball";
constexpr int kFramesLookedAt = 90;

// Into the level, then a marker for the test, then the moments it may stop the game in.
std::string Script(const std::string& marker, const std::string& tail) {
    return "goto Level1\nwait 2\ndump " + marker + "\n" + tail;
}

bool MapsGlStack(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libGLX") != std::string::npos || line.find("libLLVM") != std::string::npos ||
            line.find("swrast") != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(WindowFrameTest, TheScreenShowsTheHeadlessFrameWithoutTheGlStack) {
    fbtest::TempDir dir;
    // Headless: the marker's frame and each one after it.
    std::string pictures;
    for (int i = 0; i < kFramesLookedAt; ++i) {
        pictures += "screenshot " + (dir / ("headless-" + std::to_string(i) + ".png")) + "\nframes 1\n";
    }
    dir.Write("headless.txt", Script(dir / "headless-marker.json", pictures + "quit\n"));
    const auto headless = fbtest::RunProcess(
        fbtest::ShellQuote(kGame) + " --headless --size 1280x720 --data-dir " + fbtest::ShellQuote(dir / "hdata") +
        " --script " + fbtest::ShellQuote(dir / "headless.txt"));
    ASSERT_EQ(headless.exitCode, 0) << headless.output;

    fbtest::XServer x;
    ASSERT_TRUE(x.Start("1280x720x24")) << "no virtual X server would start";
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::unsetenv("SDL_VIDEODRIVER");
    ::unsetenv("SDL_RENDER_DRIVER");
    ::unsetenv("WAYLAND_DISPLAY");
    const std::string marker = dir / "window-marker.json";
    dir.Write("window.txt", Script(marker, "frames " + std::to_string(kFramesLookedAt * 4) + "\nquit\n"));
    const pid_t game = Spawn({kGame, "--size", "1280x720", "--data-dir", dir / "wdata", "--log", dir / "game.log",
                              "--script", dir / "window.txt"});
    ASSERT_GT(game, 0);
    const bool marked = fbtest::WaitUntil([&] { return fs::exists(marker); }, std::chrono::seconds(30));
    // A few frames on (at 60 a second), well inside the frames drawn headless.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(game, SIGSTOP);
    std::string error;
    const bool saved = x.SaveScreen(dir / "screen.png", error);
    const bool glStack = MapsGlStack(game);
    ::kill(game, SIGCONT);
    EXPECT_EQ(Finish(game, std::chrono::seconds(30)), 0);
    const std::string log = fbtest::TempDir::Read(dir / "game.log");
    ASSERT_TRUE(marked) << log;
    ASSERT_TRUE(saved) << error;
    EXPECT_FALSE(glStack) << "the GL stack was loaded";

    int matching = -1;
    fbtest::PictureComparison closest;
    closest.differing = -1;
    for (int i = 0; i < kFramesLookedAt && matching < 0; ++i) {
        const fbtest::PictureComparison c =
            fbtest::ComparePictures(dir / ("headless-" + std::to_string(i) + ".png"), dir / "screen.png");
        ASSERT_TRUE(c.sameSize) << "frame " << i;
        if (c.differing == 0 && c.worst == 0) matching = i;
        if (closest.differing < 0 || c.differing < closest.differing) closest = c;
    }
    EXPECT_GE(matching, 0) << "the screen is none of the headless frames; the closest differs in " << closest.differing
                           << " pixels";
    if (matching < 0) fs::copy_file(dir / "screen.png", fs::path(FB_BINARY_DIR) / "window-frame-screen.png",
                                    fs::copy_options::overwrite_existing);
}

TEST(WindowFrameTest, AskedForTheGlRendererTheWindowLoadsIt) {
    fbtest::TempDir dir;
    fbtest::XServer x;
    ASSERT_TRUE(x.Start("1280x720x24")) << "no virtual X server would start";
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::unsetenv("SDL_VIDEODRIVER");
    ::unsetenv("SDL_RENDER_DRIVER");
    const std::string marker = dir / "marker.json";
    dir.Write("idle.txt", "wait 0.5\ndump " + marker + "\nwait 60\nquit\n");
    const pid_t game = Spawn({kGame, "--renderer", "gl", "--data-dir", dir / "data", "--log", dir / "game.log",
                              "--script", dir / "idle.txt"});
    ASSERT_GT(game, 0);
    const bool marked = fbtest::WaitUntil([&] { return fs::exists(marker); }, std::chrono::seconds(30));
    const bool glStack = MapsGlStack(game);
    ::kill(game, SIGTERM);
    EXPECT_EQ(Finish(game, std::chrono::seconds(30)), 0);
    ASSERT_TRUE(marked) << fbtest::TempDir::Read(dir / "game.log");
    EXPECT_TRUE(glStack) << "the window did not draw through OpenGL";
}

}  // namespace
