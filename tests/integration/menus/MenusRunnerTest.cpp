// The menus end to end: the real game binary plays the Menus-*.txt replays from the main
// menu (the first scene) and the dumps, the data files and the log show where it went.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "game/globals/GameGlobals.h"
#include "tests/support/Process.h"
#include "tests/support/DumpQuery.h"
#include "tests/support/TempDir.h"

namespace {

using game::GameGlobals;
using nlohmann::json;
using ::testing::HasSubstr;

// Runs the game binary headless on recorded scripts and asserts on what each run leaves behind in
// a temporary folder: JSON dumps, a log and a data folder. A test calls Replay first, since Dump
// and Exists look only at files the run wrote; the static helpers then pick an object or a
// component out of a parsed dump. Both runs of the settings test share the fixture's one folder,
// so the second starts from the data the first one saved, while each test begins with a new
// folder.
const std::string kSource = FB_SOURCE_DIR;

class MenusRunnerTest : public ::testing::Test {
protected:
    // Straight into the main menu (the start scene has its own tests).
    fbtest::ProcessResult Replay(const std::string& name) {
        // The shell changes into the temporary folder first, so that game.log and the dumps named
        // in the script land there. Paths to the binary, the data folder and the script are read
        // after that change and must not depend on the old working directory.
        return fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && " +
                                  fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") +
                                  " --headless --scene MainMenuScene --seed 1 --size 1280x720 --data-dir " +
                                  fbtest::ShellQuote(dir / "data") + " --log game.log --script " +
                                  fbtest::ShellQuote(kSource + "/tests/replays/" + name));
    }
    // The parser throws on text that is not JSON, which gtest reports as a failure of the test.
    json Dump(const std::string& name) { return json::parse(fbtest::TempDir::Read(dir / name)); }
    bool Exists(const std::string& name) { return std::filesystem::exists(dir / name); }

    // Hands back a reference, not a copy, so callers keep the dump in a named variable while they
    // use the result.
    static const json& Object(const json& dump, const std::string& path) { return fbtest::DumpObject(dump, path); }
    static const json& Fields(const json& dump, const std::string& path, const std::string& type) {
        return fbtest::DumpFields(dump, path, type);
    }
    // Builds the path of a label on a main menu card: "OKCancelPanel" and "PanelText" give
    // MenuCanvas/OKCancelPanel/Card/PanelText. Panels inside a level hang under MainCanvas and
    // need Fields with the full path.
    static std::string Label(const json& dump, const std::string& card, const std::string& name) {
        return Fields(dump, "MenuCanvas/" + card + "/Card/" + name, "UiText")["text"];
    }
    // The source's volume is a fraction while the setting is a percentage: a MusicVolume of 30 is
    // heard as 0.3.
    static float MusicVolume(const json& dump) { return Fields(dump, "GlobalMusic", "AudioSource")["volume"]; }

    fbtest::TempDir dir;
};

TEST_F(MenusRunnerTest, APlayerWalksFromTheMainMenuThroughLevel1AndBackAndQuits) {
    auto r = Replay("Menus-navigation.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_THAT(fbtest::TempDir::Read(dir / "game.log"), HasSubstr("BYE!"));

    const json menu = Dump("menu.json");
    EXPECT_EQ(menu["scene"], "MainMenuScene");
    EXPECT_FALSE(Object(menu, "MenuCanvas/SettingsPanel")["active"]);
    EXPECT_FALSE(Object(menu, "MenuCanvas/OKCancelPanel")["active"]);

    const json levels = Dump("levels.json");
    EXPECT_EQ(levels["scene"], "LevelsScene");
    EXPECT_EQ(Fields(levels, "Level1", "LevelButton")["_isLevelEnabled"], true);
    EXPECT_EQ(Fields(levels, "Level2", "LevelButton")["_isLevelEnabled"], false);

    const json level1 = Dump("level1.json");
    EXPECT_EQ(level1["scene"], "Level1");
    const json asking = Dump("asking.json");
    EXPECT_EQ(asking["scene"], "Level1");
    EXPECT_EQ(asking["timeScale"], 0.0);
    // In a level the question is about the level, not the game.
    EXPECT_EQ(Fields(asking, "MainCanvas/OKCancelPanel/Card/PanelText", "UiText")["text"], "Leave this level?");

    const json back = Dump("levels-again.json");
    EXPECT_EQ(back["scene"], "LevelsScene");
    // The question had set the time scale to 0; if leaving through it did not set 1 again, the
    // level list would stand still.
    EXPECT_EQ(back["timeScale"], 1.0);
    EXPECT_EQ(Dump("menu-again.json")["scene"], "MainMenuScene");

    const json quit = Dump("quit-question.json");
    EXPECT_EQ(quit["timeScale"], 0.0);
    EXPECT_TRUE(Object(quit, "MenuCanvas/OKCancelPanel")["active"]);
    EXPECT_EQ(Label(quit, "OKCancelPanel", "PanelText"), "Do you really want\nto quit?");
    EXPECT_FALSE(Exists("never.json"));  // OK ended the game
}

TEST_F(MenusRunnerTest, AppliedSettingsSurviveARestartAndCancelPutsThemBack) {
    auto r = Replay("Menus-settings.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json open = Dump("settings-open.json");
    EXPECT_EQ(open["timeScale"], 0.0);
    EXPECT_EQ(Label(open, "SettingsPanel", "MusicValue"), "100");
    const json moved = Dump("settings-moved.json");
    EXPECT_EQ(moved["globals"]["GameSettings"]["MusicVolume"], 30);
    EXPECT_EQ(moved["globals"]["GameSettings"]["SFXVolume"], 50);
    EXPECT_EQ(Label(moved, "SettingsPanel", "MusicValue"), "30");
    EXPECT_FLOAT_EQ(MusicVolume(moved), 0.3f);  // the music follows the slider at once
    const json applied = Dump("applied.json");
    EXPECT_EQ(applied["timeScale"], 1.0);
    EXPECT_FALSE(Object(applied, "MenuCanvas/SettingsPanel")["active"]);

    // Both files hold what was applied.
    GameGlobals::Initialise(dir / "data");
    // This process has its own GameGlobals, apart from the game's, so the values have to come in
    // through the saved files.
    ASSERT_TRUE(GameGlobals::LoadSettingsInfo());
    ASSERT_TRUE(GameGlobals::LoadPlayerInfo());
    EXPECT_EQ(GameGlobals::GameSettings.MusicVolume, 30);
    EXPECT_EQ(GameGlobals::GameSettings.SFXVolume, 50);
    EXPECT_EQ(GameGlobals::PlayerData.PlayerName, "Ann");

    // The same data folder again: the dialog shows what was kept, Cancel (Escape) restores it.
    r = Replay("Menus-settings-cancel.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json kept = Dump("settings-kept.json");
    EXPECT_EQ(Label(kept, "SettingsPanel", "MusicValue"), "30");
    EXPECT_EQ(Label(kept, "SettingsPanel", "SFXValue"), "50");
    EXPECT_EQ(Fields(kept, "MenuCanvas/SettingsPanel/Card/NameField", "TextInput")["text"], "Ann");
    EXPECT_FLOAT_EQ(MusicVolume(kept), 0.3f);
    const json changed = Dump("settings-changed.json");
    // Which value the script picks does not matter, but it must differ from 30, or the check after
    // Cancel would prove nothing.
    EXPECT_NE(changed["globals"]["GameSettings"]["MusicVolume"], 30);
    const json cancelled = Dump("cancelled.json");
    EXPECT_EQ(cancelled["timeScale"], 1.0);
    EXPECT_EQ(cancelled["globals"]["GameSettings"]["MusicVolume"], 30);
    EXPECT_FLOAT_EQ(MusicVolume(cancelled), 0.3f);
    EXPECT_FALSE(Object(cancelled, "MenuCanvas/SettingsPanel")["active"]);
    // GameGlobals still holds the values of the earlier load; loading again checks that the file
    // itself kept 30 after Cancel.
    ASSERT_TRUE(GameGlobals::LoadSettingsInfo());
    EXPECT_EQ(GameGlobals::GameSettings.MusicVolume, 30);
}

}  // namespace
