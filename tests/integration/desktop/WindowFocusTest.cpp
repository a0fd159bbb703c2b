// The desktop's focus and minimising through a real window on a real (virtual) X server: the
// test plays the desktop with Xlib (focus to the game's window and away, unmap and map it as a
// desktop does when it minimises and restores) while the game plays Level1 and keeps dumping its
// state; each step waits for the dump to show what the game made of it.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/DumpQuery.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

pid_t Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// Stops a child and collects it; its exit status, or -1 when it had to be killed.
int Finish(pid_t pid, std::chrono::seconds patience) {
    const auto until = Clock::now() + patience;
    int status = 0;
    while (Clock::now() < until) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

// The top-level window titled "Flingball", or 0.
Window FindGameWindow(Display* display) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::string(name) == "Flingball") found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

class WindowFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A display of our own; one whose lock is taken belongs to someone else.
        for (int n = 300 + ::getpid() % 3000, tries = 0; tries < 50 && !display_; ++n, ++tries) {
            if (::access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0) continue;
            name_ = ":" + std::to_string(n);
            xvfb_ = Spawn({"Xvfb", name_, "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
            if (xvfb_ < 0) GTEST_SKIP() << "no Xvfb";
            for (int wait = 0; wait < 100 && !display_; ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                display_ = XOpenDisplay(name_.c_str());
            }
            if (!display_) Finish(xvfb_, std::chrono::seconds(0));
        }
        ASSERT_NE(display_, nullptr) << "no virtual X server would start";
    }
    void TearDown() override {
        if (game_ > 0) Finish(game_, std::chrono::seconds(0));
        if (display_) XCloseDisplay(display_);
        if (xvfb_ > 0) {
            ::kill(xvfb_, SIGTERM);
            Finish(xvfb_, std::chrono::seconds(5));
        }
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
        XSync(display_, False);
    }

    fbtest::TempDir dir;
    std::string name_;
    pid_t xvfb_ = -1, game_ = -1;
    Display* display_ = nullptr;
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
    ::setenv("DISPLAY", name_.c_str(), 1);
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
    const Window window = FindGameWindow(display_);
    ASSERT_NE(window, 0u);
    Desktop([&] { XSetInputFocus(display_, window, RevertToNone, CurrentTime); });
    // SDL passes a focus change on once it has held for a moment (a fifth of a second).
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double music = Music(running);
    ASSERT_GT(music, 0);

    // Another program takes the focus: the level pauses under its panel.
    Desktop([&] { XSetInputFocus(display_, DefaultRootWindow(display_), RevertToNone, CurrentTime); });
    const json away = WaitForDump([](const json& d) { return d["window"]["focused"] == false; });
    ASSERT_FALSE(away.is_null()) << why();
    EXPECT_TRUE(Paused(away));
    EXPECT_EQ(Music(away), music) << "only minimising silences";

    // Minimised (unmapped): silent; restored: the music is back, the level still waits.
    Desktop([&] { XUnmapWindow(display_, window); });
    const json down = WaitForDump([](const json& d) { return d["window"]["minimised"] == true; });
    ASSERT_FALSE(down.is_null()) << why();
    EXPECT_EQ(Music(down), 0.0);
    Desktop([&] { XMapWindow(display_, window); });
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
