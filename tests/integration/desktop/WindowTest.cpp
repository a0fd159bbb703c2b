// The real window on a real (virtual) X server, and the windowed start where there
// is no display at all.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string Game() { return fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball"); }

// xvfb-run -a looks for a free display from -n upwards, and two runs that start
// together can pick the same one: each test process starts its search elsewhere.
std::string XvfbRun(const std::string& screen) {
    return "xvfb-run -a -n " + std::to_string(200 + ::getpid() % 5000) + " -s '-screen 0 " + screen + "'";
}

// A windowed start that cannot show a window says so in one line and stops,
// whether no display is named or the one named does not answer (where SDL would
// otherwise carry on with its invisible off-screen driver).
TEST(WindowTest, WindowedStartWithoutADisplayExitsTwoAndSuggestsHeadless) {
    fbtest::TempDir dir;
    for (const std::string display : {"", "DISPLAY=:97 "}) {
        auto r = fbtest::RunProcess("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + display +
                                    "SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=" + fbtest::ShellQuote(dir.Path()) +
                                    " timeout 20 " + Game() + " --frames 30 --data-dir " +
                                    fbtest::ShellQuote(dir / "data"));
        EXPECT_EQ(r.exitCode, 2) << display << r.output;
        EXPECT_THAT(r.output, HasSubstr("no usable display")) << display;
        EXPECT_THAT(r.output, HasSubstr("--headless")) << display;
    }
}

// A machine without a sound device gets one line from the game and none from the sound
// library beneath it, whether there is no card (the sound library's configuration then
// names none) or no configuration at all.
TEST(WindowTest, WithoutASoundDeviceTheGameSaysSoInOneLine) {
    fbtest::TempDir dir;
    const std::string noConfig = "ALSA_CONFIG_PATH=" + fbtest::ShellQuote(dir / "no-such.conf") + " ";
    for (const std::string& config : {std::string(), noConfig}) {
        auto r = fbtest::RunProcess("env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=alsa " + config + "timeout 60 " +
                                    XvfbRun("1280x720x24") + " " + Game() + " --frames 30 --data-dir " +
                                    fbtest::ShellQuote(dir / "data"));
        EXPECT_EQ(r.exitCode, 0) << config << r.output;
        EXPECT_THAT(r.output, Not(HasSubstr("ALSA lib"))) << config;
        if (config.empty() && r.output.find("no audio device") == std::string::npos) continue;  // a card here
        EXPECT_EQ(r.output, "no audio device (ALSA: Couldn't open audio device: No such file or directory): the game "
                            "plays without sound\n")
            << config;
    }
}

// Under a bare X server (no window manager) F11 must change the window itself,
// not only what SDL believes its size is, and a second F11 must bring it back.
// The shell watches the real X window with xwininfo while the game runs.
TEST(WindowTest, FullscreenFollowsTheRealWindowBothWaysUnderABareXServer) {
    fbtest::TempDir dir;
    dir.Write("f11.txt", "wait 1\nkey f11\nwait 2.5\nkey f11\nwait 2.5\nquit\n");
    dir.Write("watch.sh",
              "cd \"$1\" || exit 1\n"
              "\"$2\" --script f11.txt --data-dir data >game.log 2>&1 &\n"
              "game=$!\n"
              "while kill -0 $game 2>/dev/null; do\n"
              "  xwininfo -root -tree | grep '\"Flingball\"' | grep -o '[0-9]*x[0-9]*+[0-9]*+[0-9]*' | head -1\n"
              "  sleep 0.1\n"
              "done | uniq >sizes.txt\n"
              "wait $game; echo \"exit $?\" >>game.log\n");
    auto r = fbtest::RunProcess("env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy timeout 60 " + XvfbRun("1600x900x24") +
                                " sh " +
                                fbtest::ShellQuote(dir / "watch.sh") + " " + fbtest::ShellQuote(dir.Path()) + " " +
                                Game());
    const std::string log = fbtest::TempDir::Read(dir / "game.log");
    ASSERT_EQ(r.exitCode, 0) << r.output << log;
    EXPECT_THAT(log, HasSubstr("exit 0"));
    EXPECT_THAT(log, HasSubstr("window: fullscreen 1600x900"));
    EXPECT_THAT(log, HasSubstr("window: windowed 1280x720"));
    // The X window itself: windowed, over the whole screen, then back where it was.
    std::string sizes = fbtest::TempDir::Read(dir / "sizes.txt");
    const size_t full = sizes.find("1600x900+0+0");
    ASSERT_NE(full, std::string::npos) << sizes;
    EXPECT_THAT(sizes.substr(0, full), HasSubstr("1280x720")) << sizes;
    EXPECT_THAT(sizes.substr(full), HasSubstr("1280x720")) << sizes;
    EXPECT_THAT(log, Not(HasSubstr("no usable display")));
}

// The place, the size and the fullscreen are kept on quitting and restored at the
// next start; a place off the display comes back onto it; a damaged file only
// costs the remembered place.
TEST(WindowTest, TheWindowRemembersWhereItWasUnderARealXServer) {
    fbtest::TempDir dir;
    dir.Write("f11.txt", "wait 1\nkey f11\nwait 1\nquit\n");
    dir.Write("idle.txt", "wait 1\nquit\n");
    dir.Write("runs.sh",
              "cd \"$1\" || exit 1\n"
              "watch() { while kill -0 $1 2>/dev/null; do\n"
              "  xwininfo -root -tree | grep '\"Flingball\"' | grep -o '[0-9]*x[0-9]*+[0-9]*+[0-9]*' | head -1\n"
              "  sleep 0.1; done | uniq; }\n"
              "run() { \"$2\" --script $1 --data-dir data >>game.log 2>&1 & pid=$!; watch $pid >$1.sizes; wait $pid; }\n"
              "run f11.txt \"$2\"; cp data/window.json first.json\n"
              "run f11.txt \"$2\"; cp data/window.json second.json\n"
              "printf '{\"x\": 7000, \"y\": -3000, \"width\": 800, \"height\": 500, \"fullscreen\": false}' "
              ">data/window.json\n"
              "run idle.txt \"$2\"; cp idle.txt.sizes off.sizes\n"
              "echo '{\"x\": 12' >data/window.json\n"
              "run idle.txt \"$2\"\n");
    auto r = fbtest::RunProcess("env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy timeout 90 " + XvfbRun("1600x900x24") +
                                " sh " +
                                fbtest::ShellQuote(dir / "runs.sh") + " " + fbtest::ShellQuote(dir.Path()) + " " +
                                Game());
    const std::string log = fbtest::TempDir::Read(dir / "game.log");
    ASSERT_EQ(r.exitCode, 0) << r.output << log;
    // First run: windowed in the middle, F11, quit while fullscreen.
    EXPECT_EQ(fbtest::TempDir::Read(dir / "first.json"),
              "{\n \"fullscreen\": true,\n \"height\": 720,\n \"width\": 1280,\n \"x\": 160,\n \"y\": 90\n}\n");
    // Second run: starts over the whole display, F11 goes back to the remembered place.
    // (X may show the window resized before it is moved: only the order is checked.)
    const std::string second = fbtest::TempDir::Read(dir / "f11.txt.sizes");
    const size_t whole = second.find("1600x900+0+0");
    ASSERT_NE(whole, std::string::npos) << second;
    EXPECT_THAT(second.substr(whole), HasSubstr("1280x720+160+90")) << second;
    EXPECT_EQ(fbtest::TempDir::Read(dir / "second.json"),
              "{\n \"fullscreen\": false,\n \"height\": 720,\n \"width\": 1280,\n \"x\": 160,\n \"y\": 90\n}\n");
    // Off every display: onto the only one, at the remembered size.
    EXPECT_THAT(fbtest::TempDir::Read(dir / "off.sizes"), ::testing::EndsWith("800x500+400+200\n"));
    // Damaged: one line, the default place, and the file kept aside.
    EXPECT_THAT(log, HasSubstr("window.json is damaged"));
    EXPECT_THAT(fbtest::TempDir::Read(dir / "idle.txt.sizes"), ::testing::EndsWith("1280x720+160+90\n"));
    EXPECT_EQ(fbtest::TempDir::Read(dir / "data/window.json.corrupt"), "{\"x\": 12\n");
}

}  // namespace
