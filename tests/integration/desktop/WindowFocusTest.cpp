// The desktop's focus and minimising through a real window on a real (virtual) X server: the
// test plays the desktop with Xlib (focus to the game's window and away, unmap and map it as a
// desktop does when it minimises and restores) while the game plays Level1 and keeps dumping its
// state; each step waits for the dump to show what the game made of it.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "tests/support/DumpQuery.h"
#include "tests/support/TempDir.h"
#include "tests/support/XServer.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
using fbtest::Finish;
using fbtest::Spawn;

class WindowFocusTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x_.Start("1280x800x24")) << "no virtual X server would start"; }
    void TearDown() override {
        if (game_ > 0) Finish(game_, std::chrono::seconds(0));
    }

    // The newest dump that reads whole and satisfies `wanted`, within 15 s; null otherwise.
    json WaitForDump(const std::function<bool(const json&)>& wanted) {
        const auto until = Clock::now() + std::chrono::seconds(15);
        while (Clock::now() < until) {
            json d = json::parse(fbtest::TempDir::Read(dir / "state.json"), nullptr, false);
            if (!d.is_discarded() && d.contains("window") && wanted(d)) return d;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return nullptr;
    }
    void Desktop(const std::function<void()>& act) {
        act();
        XSync(x_.display(), False);
    }

    fbtest::TempDir dir;
    fbtest::XServer x_;
    pid_t game_ = -1;
};

bool Paused(const json& d) {
    return d["timeScale"] == 0.0 && fbtest::DumpObject(d, "MainCanvas/PausePanel")["active"] == true;
}
double Music(const json& d) { return fbtest::DumpFields(d, "GlobalMusic", "AudioSource")["volume"]; }

TEST_F(WindowFocusTest, TheDesktopTakingTheFocusPausesTheLevelAndMinimisingSilencesIt) {
    // A dump every few frames for long enough (frames slow down while the window is unmapped).
    std::string script = "wait 1\n";
    for (int i = 0; i < 1200; ++i) script += "frames 3\ndump " + (dir / "state.json") + "\n";
    dir.Write("dumps.txt", script + "quit\n");
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::unsetenv("SDL_VIDEODRIVER");
    ::unsetenv("WAYLAND_DISPLAY");
    game_ = Spawn({std::string(FB_BINARY_DIR) + "/flingball", "--scene", "Level1", "--script", dir / "dumps.txt",
                   "--data-dir", dir / "data", "--log", dir / "game.log"});
    ASSERT_GT(game_, 0);
    const std::string log = dir / "game.log";
    auto why = [&] { return fbtest::TempDir::Read(log); };

    const json running = WaitForDump([](const json& d) { return d["scene"] == "Level1" && d["timeScale"] == 1.0; });
    ASSERT_FALSE(running.is_null()) << why();
    const Window window = x_.FindWindow("Flingball");
    ASSERT_NE(window, 0u);
    Desktop([&] { XSetInputFocus(x_.display(), window, RevertToNone, CurrentTime); });
    // SDL passes a focus change on once it has held for a moment (a fifth of a second).
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double music = Music(running);
    ASSERT_GT(music, 0);

    // Another program takes the focus: the level pauses under its panel.
    Desktop([&] { XSetInputFocus(x_.display(), DefaultRootWindow(x_.display()), RevertToNone, CurrentTime); });
    const json away = WaitForDump([](const json& d) { return d["window"]["focused"] == false; });
    ASSERT_FALSE(away.is_null()) << why();
    EXPECT_TRUE(Paused(away));
    EXPECT_EQ(Music(away), music) << "only minimising silences";

    // Minimised (unmapped): silent; restored: the music is back, the level still waits.
    Desktop([&] { XUnmapWindow(x_.display(), window); });
    const json down = WaitForDump([](const json& d) { return d["window"]["minimised"] == true; });
    ASSERT_FALSE(down.is_null()) << why();
    EXPECT_EQ(Music(down), 0.0);
    Desktop([&] { XMapWindow(x_.display(), window); });
    const json up = WaitForDump([](const json& d) { return d["window"]["minimised"] == false; });
    ASSERT_FALSE(up.is_null()) << why();
    EXPECT_EQ(Music(up), music);
    EXPECT_TRUE(Paused(up));
    EXPECT_EQ(up["globals"]["GameSettings"], running["globals"]["GameSettings"]);

    ::kill(game_, SIGTERM);
    EXPECT_EQ(Finish(game_, std::chrono::seconds(10)), 0) << why();
    game_ = -1;
}

}  // namespace
