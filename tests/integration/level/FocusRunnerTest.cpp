// The window's focus and minimising through the real game binary: the runner's `window`
// command does what the desktop's events do (the window passes those to the same engine call).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/DumpQuery.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

using nlohmann::json;

class FocusRunnerTest : public ::testing::Test {
protected:
    fbtest::ProcessResult Play(const std::string& script, const std::string& scene) {
        return fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && " +
                                  fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") +
                                  " --headless --seed 1 --size 1280x720 --data-dir " +
                                  fbtest::ShellQuote(dir / "data") + " --script " + fbtest::ShellQuote(script) +
                                  " --scene " + scene);
    }
    json Dump(const std::string& name) { return json::parse(fbtest::TempDir::Read(dir / name)); }
    static bool PanelShown(const json& dump) { return fbtest::DumpObject(dump, "MainCanvas/PausePanel")["active"]; }
    static const json& BallPosition(const json& dump) { return fbtest::DumpObject(dump, "Ball")["position"]; }
    static double Volume(const json& dump, const std::string& player) {
        return fbtest::DumpFields(dump, player, "AudioSource")["volume"];
    }

    fbtest::TempDir dir;
};

// Focus lost with the ball in the air: the level stands still under the pause panel, stays
// there when the focus comes back, and once resumed flies on exactly as a run that never
// paused: same game time, same ball, same jumps.
TEST_F(FocusRunnerTest, LosingFocusPausesTheLevelUnderItsPanelAndLosesNothing) {
    const std::string launch = "wait 1.5\ndrag 629 353 437 219 0.4\nwait 0.5\n";
    const std::string plain = dir.Write("plain.txt", launch + "wait 1\ndump plain.json\n");
    const std::string paused = dir.Write("paused.txt", launch +
                                                           "dump before.json\nwindow blur\nframes 60\n"
                                                           "dump away.json\nwindow focus\nframes 30\n"
                                                           "dump back.json\nclick ResumeButton\n"
                                                           "wait 1\ndump resumed.json\n");
    auto r = Play(plain, "Level1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    r = Play(paused, "Level1");
    ASSERT_EQ(r.exitCode, 0) << r.output;

    const json before = Dump("before.json"), away = Dump("away.json"), back = Dump("back.json");
    EXPECT_EQ(before["timeScale"], 1.0);
    EXPECT_FALSE(PanelShown(before));
    for (const json* d : {&away, &back}) {
        EXPECT_EQ((*d)["timeScale"], 0.0);
        EXPECT_TRUE(PanelShown(*d));
        EXPECT_EQ((*d)["time"], before["time"]) << "game time stands still";
        EXPECT_EQ(BallPosition(*d), BallPosition(before));
    }
    EXPECT_EQ(away["window"]["focused"], false);
    EXPECT_EQ(back["window"]["focused"], true) << "the focus is back, the level waits for the player";

    const json resumed = Dump("resumed.json"), unpaused = Dump("plain.json");
    EXPECT_EQ(resumed["timeScale"], 1.0);
    EXPECT_FALSE(PanelShown(resumed));
    EXPECT_EQ(resumed["time"], unpaused["time"]);
    EXPECT_EQ(BallPosition(resumed), BallPosition(unpaused));
    const json& manager = fbtest::DumpFields(resumed, "LevelManager", "MainManager");
    EXPECT_EQ(manager["_jumpsCount"], fbtest::DumpFields(unpaused, "LevelManager", "MainManager")["_jumpsCount"]);
    EXPECT_EQ(manager["_jumpsCount"], 1);
}

// An aim the focus loss cuts short (the button comes up elsewhere) launches nothing, under the
// panel or after it; the next drag launches as ever.
TEST_F(FocusRunnerTest, AnAimCutShortByTheFocusLossLaunchesNothing) {
    const std::string script = dir.Write("aim.txt",
                                         "wait 1.5\ndown 0 629 353\nframes 2\nmove 0 437 219\nframes 2\n"
                                         "window blur\nframes 2\nup 0\nframes 10\ndump paused.json\n"
                                         "window focus\nclick ResumeButton\nwait 2\ndump resumed.json\n"
                                         "drag 629 353 437 219 0.4\nwait 1\ndump launched.json\n");
    auto r = Play(script, "Level1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto jumps = [&](const std::string& name) {
        return fbtest::DumpFields(Dump(name), "LevelManager", "MainManager")["_jumpsCount"].get<int>();
    };
    const json paused = Dump("paused.json"), resumed = Dump("resumed.json");
    EXPECT_TRUE(PanelShown(paused));
    EXPECT_EQ(jumps("paused.json"), 0);
    EXPECT_EQ(jumps("resumed.json"), 0);
    EXPECT_EQ(BallPosition(resumed), BallPosition(paused)) << "the ball rests where it was";
    EXPECT_EQ(jumps("launched.json"), 1);
}

// Minimised: music and effects at 0 whatever happens meanwhile (here a level loads, which
// hands its music over and starts paused, as the window has no focus); restored: the volumes
// the players had, while the saved settings never moved.
TEST_F(FocusRunnerTest, MinimisingSilencesTheSoundAndRestoringGivesItBackWithoutTouchingTheSettings) {
    const std::string script = dir.Write("minimise.txt",
                                         "wait 0.5\ndump menu.json\nwindow minimise\nframes 2\ndump silent.json\n"
                                         "goto Level1\nwait 3\ndump level.json\n"
                                         "window restore\nwindow focus\nframes 2\ndump restored.json\n");
    auto r = Play(script, "MainMenuScene");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json menu = Dump("menu.json");
    const double music = Volume(menu, "GlobalMusic"), effects = Volume(menu, "GlobalSound");
    ASSERT_GT(music, 0);
    ASSERT_GT(effects, 0);
    for (const std::string name : {"silent.json", "level.json"}) {
        const json d = Dump(name);
        EXPECT_EQ(Volume(d, "GlobalMusic"), 0.0) << name;
        EXPECT_EQ(Volume(d, "GlobalSound"), 0.0) << name;
        EXPECT_EQ(d["globals"]["GameSettings"], menu["globals"]["GameSettings"]) << name;
        EXPECT_EQ(d["window"]["minimised"], true) << name;
    }
    const json level = Dump("level.json");
    EXPECT_EQ(level["scene"], "Level1");
    EXPECT_TRUE(PanelShown(level)) << "a level that opens without the focus waits";
    EXPECT_EQ(level["timeScale"], 0.0);

    const json restored = Dump("restored.json");
    // The level's tune came in at the saved music volume while the window was down.
    EXPECT_FLOAT_EQ(Volume(restored, "GlobalMusic"), menu["globals"]["GameSettings"]["MusicVolume"].get<int>() / 100.0f);
    EXPECT_EQ(Volume(restored, "GlobalSound"), effects);
    EXPECT_EQ(restored["globals"]["GameSettings"], menu["globals"]["GameSettings"]);
    EXPECT_TRUE(PanelShown(restored));
}

}  // namespace
