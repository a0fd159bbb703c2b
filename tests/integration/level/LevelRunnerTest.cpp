// The levels end to end: the real game binary plays the replays in tests/replays and
// the mode fixtures in tests/fixtures/level; the dumps, the data files and the log show
// what happened.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "game/globals/GameGlobals.h"
#include "tests/support/Process.h"
#include "tests/support/DumpQuery.h"
#include "tests/support/TempDir.h"

namespace {

using game::GameGlobals;
using nlohmann::json;
using ::testing::HasSubstr;

const std::string kSource = FB_SOURCE_DIR;

// Each test runs the game as a child process and judges it by the files left in the temporary
// folder: the JSON dumps its script asks for and the records under data. Dump and the lookups
// below it show the game's memory at the moment of a dump, ReadFiles shows what reached the disk.
// GoogleTest builds a new fixture object for each test, so no test sees another's records, while
// two Play calls within one test share the same data folder.
class LevelRunnerTest : public ::testing::Test {
protected:
    // Plays a replay (or any script) from a fresh data folder unless one was prepared.
    fbtest::ProcessResult Play(const std::string& script, const std::string& scene = "") {
        // The cd comes first because the log and the dumps have relative names: they land in the
        // temporary folder, where Dump looks for them. The window size is fixed because drags in
        // the scripts are given in pixels, so another size would aim the same drag elsewhere.
        std::string command = "cd " + fbtest::ShellQuote(dir.Path()) + " && " +
                              fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") +
                              " --headless --seed 1 --size 1280x720 --data-dir " + fbtest::ShellQuote(dir / "data") +
                              " --log game.log --script " + fbtest::ShellQuote(script);
        // With no scene given the option is left out altogether, and the choice of the opening
        // scene stays with the game.
        if (!scene.empty()) command += " --scene " + fbtest::ShellQuote(scene);
        return fbtest::RunProcess(command);
    }
    // The names of the dumps are set inside the replay, so the tests below must ask Dump for
    // exactly the names the replay writes.
    fbtest::ProcessResult Replay(const std::string& name, const std::string& scene = "") {
        return Play(kSource + "/tests/replays/" + name, scene);
    }
    // Reads the file again on each call. json::parse throws on text that is not valid JSON, which
    // fails the test at that point.
    json Dump(const std::string& name) { return json::parse(fbtest::TempDir::Read(dir / name)); }
    std::string Log() { return fbtest::TempDir::Read(dir / "game.log"); }

    // This and the two lookups like it, Fields and Manager, hand on references, not copies. A
    // caller that keeps the result must keep the dump alive as well, which is why most dumps are
    // named locals; a temporary dump will do only when the value is used up within the same
    // statement.
    static const json& Object(const json& dump, const std::string& path) { return fbtest::DumpObject(dump, path); }
    static const json& Fields(const json& dump, const std::string& path, const std::string& type) {
        return fbtest::DumpFields(dump, path, type);
    }
    static std::string PanelText(const json& dump) {
        return Fields(dump, "MainCanvas/EndGamePanel/Card/MainPanelText", "UiText")["text"];
    }
    static bool Shown(const json& dump, const std::string& button) {
        return Object(dump, "MainCanvas/EndGamePanel/Card/" + button)["active"];
    }
    static const json& Manager(const json& dump) { return Fields(dump, "LevelManager", "MainManager"); }

    // The data folder's files, read by the records' own reader.
    void ReadFiles() {
        // Loads into this process's own GameGlobals, which are separate from those of the game
        // that has just ended. A failed ASSERT in here leaves this helper only: the test is marked
        // as failed but goes on to its next line. The settings are not read here; a test that
        // needs them loads them itself.
        GameGlobals::Initialise(dir / "data");
        ASSERT_TRUE(GameGlobals::LoadLevelInfo());
        ASSERT_TRUE(GameGlobals::LoadPlayerInfo());
    }

    fbtest::TempDir dir;
};

// Works in two steps: the pattern checks that each replay has a well-formed scene line, then the
// tool checks that the hash in that line still fits the content. The count from the first step is
// held against the tool's report, so both must have seen the same number of replays.
TEST_F(LevelRunnerTest, EachReplayMatchesTheSceneAndTemplatesItWasMadeFor) {
    // Made for the runs below: seed 1 at 1280x720.
    const std::regex header("# scene (\\w+) content fnv1a64 ([0-9a-f]{16}), seed 1, size 1280x720\n");
    int replays = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kSource + "/tests/replays")) {
        if (entry.path().extension() != ".txt") continue;  // the README
        EXPECT_TRUE(std::regex_search(fbtest::TempDir::Read(entry.path().string()), header))
            << entry.path() << " has no scene line for seed 1 at 1280x720";
        ++replays;
    }
    // Without a lower bound, a folder with no replays would pass the loop above without a single
    // check.
    EXPECT_GE(replays, 4);
    // The tool hashes the scene and every template it uses again; a stale replay is
    // named with the file that changed.
    const auto r = fbtest::RunProcess(fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/tools/fb-replay-header") +
                                      " --content " + fbtest::ShellQuote(kSource + "/content") + " --check " +
                                      fbtest::ShellQuote(kSource + "/tests/replays"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // With 5 replays counted, for example, the output has to contain "5 replay(s) match their
    // content".
    EXPECT_THAT(r.output, HasSubstr(std::to_string(replays) + " replay(s) match their content"));
}

// Follows one run through three dumps: the level just completed, the loading scene after the Next
// button, and Level2 itself.
TEST_F(LevelRunnerTest, Level1ReplayCompletesTheLevelAndNextOpensLevel2) {
    auto r = Replay("Level1.txt", "Level1");
    ASSERT_EQ(r.exitCode, 0) << r.output;

    const json done = Dump("level1-completed.json");
    EXPECT_EQ(done["scene"], "Level1");
    EXPECT_EQ(done["timeScale"], 0.0);
    EXPECT_TRUE(Object(done, "MainCanvas/EndGamePanel")["active"]);
    // The whole text is compared, markup included. The 2 jumps here must agree with the manager's
    // count and with the best in the level record, both checked below.
    EXPECT_EQ(PanelText(done),
              "Congratulations!\nLevel completed!\n\n<color=yellow>New level best : 2 jumps !!!</color>");
    EXPECT_TRUE(Shown(done, "ButtonNextLevel"));
    EXPECT_FALSE(Shown(done, "ButtonExtraLife"));
    EXPECT_EQ(Manager(done)["_jumpsCount"], 2);
    EXPECT_EQ(Manager(done)["PlayerLives"], 3);
    const json& levels = done["globals"]["Levels"];
    // Levels counts from 0, so index 0 is Level1 and index 1 is Level2. Completing Level1 enables
    // the next level and no further one, hence the check on index 2.
    EXPECT_EQ(levels[0]["BestJumpsCount"], 2);
    EXPECT_EQ(levels[1]["IsEnabled"], true);
    EXPECT_EQ(levels[2]["IsEnabled"], false);

    // Both files were saved with the result: the best, the unlock, the hint hand cleared by the first aim.
    ReadFiles();
    EXPECT_EQ(GameGlobals::Levels[0].BestJumpsCount, 2);
    EXPECT_TRUE(GameGlobals::Levels[1].IsEnabled);
    EXPECT_FALSE(GameGlobals::PlayerData.ShowHand);

    const json loading = Dump("loading.json");
    EXPECT_EQ(loading["scene"], "LoadingScene");
    EXPECT_EQ(loading["globals"]["SceneToLoad"], "Level2");
    // The end panel had set the time scale to 0; it has to be back at 1 once the level is left, or
    // game time would stand still in the next scene.
    EXPECT_EQ(loading["timeScale"], 1.0);
    const json next = Dump("level2.json");
    EXPECT_EQ(next["scene"], "Level2");
    EXPECT_EQ(Manager(next)["LevelNumber"], 2);
}

// Each of the three jumps ends in the gap and costs a life: 3 jumps, 0 lives. The run then ends
// with the extra life on offer in place of the next level.
TEST_F(LevelRunnerTest, FallingIntoTheGapThreeTimesFailsLevel1) {
    auto r = Replay("Level1-fall.txt", "Level1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json failed = Dump("level1-failed.json");
    EXPECT_EQ(failed["timeScale"], 0.0);
    EXPECT_EQ(PanelText(failed), "Level Failed...\nDon't give up, try again!");
    EXPECT_TRUE(Shown(failed, "ButtonExtraLife"));
    EXPECT_FALSE(Shown(failed, "ButtonNextLevel"));
    EXPECT_EQ(Fields(failed, "MainCanvas/EndGamePanel/Card/ButtonExtraLife/LifeCostText", "UiText")["text"], "150");
    EXPECT_EQ(Manager(failed)["PlayerLives"], 0);
    EXPECT_EQ(Manager(failed)["_jumpsCount"], 3);
    EXPECT_FALSE(Object(failed, "Ball")["active"]);
    // Even with 0 lives left, the manager's references to the life icons must still lead to
    // objects.
    for (const auto& icon : Manager(failed)["_playerLifeImages"]) EXPECT_FALSE(icon.is_null());
    ReadFiles();
    EXPECT_EQ(GameGlobals::Levels[0].BestJumpsCount, 0);  // a failure books no level
    EXPECT_FALSE(GameGlobals::Levels[1].IsEnabled);
    EXPECT_FALSE(GameGlobals::PlayerData.ShowHand);       // but the player file was saved
}

TEST_F(LevelRunnerTest, AnExtraLifeFor150BringsTheBallBack) {
    // The records' own writer gives the player 150 before the game starts.
    std::filesystem::create_directories(dir / "data");
    // Loading before changing the currency means that the record saved is a complete one with a
    // single value altered. It has to be on disk before Replay, as the game reads it when it
    // starts.
    GameGlobals::Initialise(dir / "data");
    GameGlobals::LoadAllData();
    GameGlobals::PlayerData.MainCurrency = 150;
    ASSERT_TRUE(GameGlobals::SavePlayerInfo());

    auto r = Replay("Level1-extra-life.txt", "Level1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json before = Dump("before-extra-life.json");
    EXPECT_EQ(before["globals"]["PlayerData"]["MainCurrency"], 150);
    EXPECT_TRUE(Shown(before, "ButtonExtraLife"));

    // The moment between paying and getting the ball back: the panel is gone, time runs, the price
    // is paid (150 - 150 = 0) and the life is there, but the ball is still inactive. Only the next
    // dump shows it active.
    const json waiting = Dump("extra-life-waiting.json");
    EXPECT_EQ(waiting["timeScale"], 1.0);
    EXPECT_FALSE(Object(waiting, "MainCanvas/EndGamePanel")["active"]);
    EXPECT_EQ(waiting["globals"]["PlayerData"]["MainCurrency"], 0);
    EXPECT_EQ(Manager(waiting)["PlayerLives"], 1);
    EXPECT_FALSE(Manager(waiting)["_runOver"]);
    EXPECT_FALSE(Object(waiting, "Ball")["active"]);

    const json back = Dump("extra-life-back.json");
    EXPECT_TRUE(Object(back, "Ball")["active"]);
    EXPECT_NEAR(Object(back, "Ball")["position"][0].get<double>(), -6, 0.05);  // at the spawn spot
    // An extra life continues the same run, so the jumps made before it still count.
    EXPECT_EQ(Manager(back)["_jumpsCount"], 3);
    ReadFiles();
    EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 0);
}

TEST_F(LevelRunnerTest, Level2ReplayCompletesItAndNextOpensLevel3) {
    auto r = Replay("Level2.txt", "Level2");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json done = Dump("level2-completed.json");
    EXPECT_EQ(done["timeScale"], 0.0);
    EXPECT_THAT(PanelText(done), HasSubstr("New level best : 3 jumps"));
    // Only more than 0 is asked for, so the test does not depend on which coins the ball picks up.
    EXPECT_GT(done["globals"]["PlayerData"]["MainCurrency"].get<int>(), 0);  // coins on the way
    EXPECT_EQ(done["globals"]["Levels"][1]["BestJumpsCount"], 3);
    const json after = Dump("after-next.json");
    EXPECT_EQ(after["scene"], "Level3");
    EXPECT_EQ(after["globals"]["SceneToLoad"], "Level3");
}

TEST_F(LevelRunnerTest, RRestartsLevel1AndMMutesIt) {
    // One drag puts the jump count at 1 before the restart. Without it, the count of 0 afterwards
    // would prove nothing.
    const std::string script = dir.Write("keys.txt",
                                         "wait 1.5\ndrag 629 353 399 312 0.3\nwait 2\ndump flying.json\n"
                                         "key m\nframes 2\ndump muted.json\n"
                                         "key r\nframes 2\ndump loading.json\nwait 3\ndump again.json\n");
    auto r = Play(script, "Level1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Manager(Dump("flying.json"))["_jumpsCount"], 1);
    const json muted = Dump("muted.json");
    EXPECT_EQ(muted["globals"]["GameSettings"]["MusicVolume"], 0);
    EXPECT_EQ(muted["globals"]["GameSettings"]["SFXVolume"], 0);
    EXPECT_EQ(Fields(muted, "GlobalMusic", "AudioSource")["volume"], 0.0);
    const json loading = Dump("loading.json");
    EXPECT_EQ(loading["scene"], "LoadingScene");
    EXPECT_EQ(loading["globals"]["SceneToLoad"], "Level1");
    const json again = Dump("again.json");
    EXPECT_EQ(again["scene"], "Level1");
    EXPECT_EQ(Manager(again)["_jumpsCount"], 0);
    EXPECT_EQ(again["globals"]["GameSettings"]["MusicVolume"], 0) << "the mute outlives the restart";
    // The settings have a loader of their own that ReadFiles does not call, so the mute is checked
    // on disk here.
    GameGlobals::Initialise(dir / "data");
    ASSERT_TRUE(GameGlobals::LoadSettingsInfo());
    EXPECT_EQ(GameGlobals::GameSettings.MusicVolume, 0);
    ReadFiles();
    EXPECT_EQ(GameGlobals::Levels[0].BestJumpsCount, 0) << "a restart books nothing";

    // Menus have no level to restart.
    const std::string menu = dir.Write("menu-keys.txt", "wait 0.5\nkey r\nframes 2\ndump menu.json\n");
    // A second process on the same data folder. Its SceneToLoad starts out unset, so null
    // afterwards shows that the key asked for no scene.
    r = Play(menu, "MainMenuScene");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json stayed = Dump("menu.json");
    EXPECT_EQ(stayed["scene"], "MainMenuScene");
    EXPECT_TRUE(stayed["globals"]["SceneToLoad"].is_null());
}

TEST_F(LevelRunnerTest, AnEndlessRunToThePortalBooksDistanceAndACheckpoint) {
    // The slope is too gentle for a ball to roll down on its own: one push along it.
    const std::string script = dir.Write(
        "endless.txt", "wait 1\ndrag 643 366 463 366 0.3\nwait 5.7\ndump done.json\nclick ButtonPlayAgain\nwait 2.5\ndump again.json\n");
    // The fixture is opened by the path of its file, where other tests give a scene name.
    auto r = Play(script, kSource + "/tests/fixtures/level/EndlessFixture.json");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json done = Dump("done.json");
    EXPECT_EQ(done["timeScale"], 0.0);
    const json& player = done["globals"]["PlayerData"];
    EXPECT_EQ(player["Checkpoint"], 2);
    EXPECT_GT(player["Distance"].get<double>(), 6);
    // The distance of the run has been moved into the player's record, and the running figure is
    // cleared.
    EXPECT_EQ(done["globals"]["DistanceTemp"], 0.0);
    EXPECT_EQ(done["scoreRequests"]["Synchronise_DistanceScore"], true);
    EXPECT_EQ(done["scoreRequests"]["Synchronise_BatSmashScore"], false);
    EXPECT_THAT(PanelText(done), HasSubstr("You've reached checkpoint 2"));
    EXPECT_EQ(Fields(done, "MainCanvas/EndGamePanel/Card/ButtonPlayAgain/Text", "UiText")["text"], "Next");
    EXPECT_FALSE(Shown(done, "ButtonNextLevel"));
    ReadFiles();
    EXPECT_EQ(GameGlobals::PlayerData.Checkpoint, 2);
    // The dump's number is read as a float because FLOAT_EQ compares floats, allowing for the last
    // few bits.
    EXPECT_FLOAT_EQ(GameGlobals::PlayerData.Distance, player["Distance"].get<float>());
    const json again = Dump("again.json");
    // Playing on from the fixture leads to the real endless scene by its name, not back to the
    // fixture file.
    EXPECT_EQ(again["globals"]["SceneToLoad"], "EndlessScene");
}

// The second dump comes after 2 + 1.5 = 3.5 seconds of waiting, by which time the fixture's clock
// must have run out.
TEST_F(LevelRunnerTest, TheArenasTimeRunsOutOnceAndCompletesTheRun) {
    const std::string script = dir.Write("arena.txt", "wait 2\ndump running.json\nwait 1.5\ndump done.json\n");
    auto r = Play(script, kSource + "/tests/fixtures/level/ArenaFixture.json");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json running = Dump("running.json");
    EXPECT_EQ(Fields(running, "Main Camera", "Camera")["size"], 8.5);
    EXPECT_EQ(Fields(running, "Ball", "Ball")["_ballState"], "Spike");
    EXPECT_FALSE(Object(running, "MainCanvas/SlideMenuPanel")["activeSelf"]);
    const json done = Dump("done.json");
    EXPECT_EQ(done["timeScale"], 0.0);
    // No bat was hit, and 0 does not beat a best of 0, so the text has the plain best line without
    // the yellow "New" one.
    EXPECT_EQ(PanelText(done), "Dir Odedo Completed!\n\nMedium Dir Odedo best: 0\nBats Smashed : 0\nTotal Smash : 0");
    EXPECT_EQ(done["scoreRequests"]["Synchronise_BatSmashScore"], true);
    EXPECT_EQ(Fields(done, "MainCanvas/SmashTimeRemainingText", "UiText")["text"], "Smash Time : 0.00");
}

}  // namespace
