// A replay played in a real window (on a virtual X server) plays frame for frame as it does
// headless: the Level2 replay finishes the level in both, their state dumps agree in every
// object and field (only the sound backend differs), and the window's own picture of the
// end panel matches docs/screenshots/window/level2-window.png (FB_UPDATE_SCREENSHOTS=1
// rewrites it).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/DumpQuery.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/XServer.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kSource = FB_SOURCE_DIR;

// The replay with a picture of its end panel and a last `quit` (a window goes on after a
// script ends).
std::string WithPictureAndQuit(std::string replay) {
    const std::string dump = "dump level2-completed.json\n";
    const size_t at = replay.find(dump);
    if (at != std::string::npos) replay.insert(at + dump.size(), "screenshot level2-window.png\n");
    return replay + "quit\n";
}

// The dump without what only says how it was played (the sound backend and its records).
json Played(json dump) {
    dump.erase("audio");
    return dump;
}

TEST(WindowReplayTest, TheLevel2ReplayPlaysInAWindowFrameForFrameAsHeadless) {
    fbtest::TempDir dir;
    const std::string script =
        dir.Write("replay.txt", WithPictureAndQuit(fbtest::TempDir::Read(kSource + "/tests/replays/Level2.txt")));
    const std::string game = fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball");
    const auto play = [&](const std::string& folder, const std::string& how) {
        fs::create_directories(dir / folder);
        // SDL's own software renderer, so that the picture does not hang on the GL driver.
        return fbtest::RunProcess("cd " + fbtest::ShellQuote(dir / folder) + " && env -u SDL_VIDEODRIVER " +
                                  "SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software timeout 120 " + game + how +
                                  " --seed 1 --size 1280x720 --scene Level2 --data-dir data --log game.log --script " +
                                  fbtest::ShellQuote(script));
    };
    const auto headless = play("headless", " --headless");
    ASSERT_EQ(headless.exitCode, 0) << headless.output;
    fbtest::XServer x;
    ASSERT_TRUE(x.Start("1280x720x24")) << "no virtual X server would start";
    const auto windowed = play("window", "");
    ASSERT_EQ(windowed.exitCode, 0) << windowed.output << fbtest::TempDir::Read(dir / "window/game.log");

    for (const char* name : {"level2-completed.json", "after-next.json"}) {
        SCOPED_TRACE(name);
        const json a = json::parse(fbtest::TempDir::Read(dir / (std::string("headless/") + name)));
        const json b = json::parse(fbtest::TempDir::Read(dir / (std::string("window/") + name)));
        EXPECT_EQ(a["audio"]["backend"], "null");
        EXPECT_EQ(b["audio"]["backend"], "mixer") << "played in the window, with its sound";
        EXPECT_EQ(Played(a), Played(b));
    }
    const json done = json::parse(fbtest::TempDir::Read(dir / "window/level2-completed.json"));
    EXPECT_EQ(done["scene"], "Level2");
    EXPECT_EQ(done["timeScale"], 0.0);
    EXPECT_TRUE(fbtest::DumpObject(done, "MainCanvas/EndGamePanel")["active"]) << "the level was completed";
    EXPECT_EQ(json::parse(fbtest::TempDir::Read(dir / "window/after-next.json"))["scene"], "Level3");
    EXPECT_TRUE(fbtest::LooksAsCheckedIn(dir / "window/level2-window.png",
                                         kSource + "/docs/screenshots/window/level2-window.png",
                                         fs::path(FB_BINARY_DIR) / "render-screenshots"));
}

}  // namespace
