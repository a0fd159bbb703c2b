// The level editor through the real game binary, driven as a player drives it: the runner taps
// the palette, the tools and the world, drags, types and presses the keys. Sequences with undos
// and redos on the way leave the level as the plain sequence does; undoing everything gives the
// new level's file byte for byte, also after a thousand steps; a level built by script is played
// to its portal and Escape brings the editor back as it was; a saved level is a scene file the
// same loader plays and the level list shows; a copy starts from an unlocked shipped level; and
// the pictures in docs/screenshots/editor (FB_UPDATE_SCREENSHOTS=1 takes new ones).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "game/globals/GameGlobals.h"
#include "game/globals/LevelPars.h"
#include "tests/support/DumpQuery.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using game::GameGlobals;
using nlohmann::json;
using ::testing::HasSubstr;

// Checked-in pictures and shipped content come from the source tree; the game binary and the
// folder handed to the picture comparison lie under FB_BINARY_DIR.
const std::string kSource = FB_SOURCE_DIR;

// Script lines for the editor's steps, at world points of the new level's opening view.
std::string Place(const std::string& caption, float x, float y) {
    // Ends on the select tool, so that a later Tap selects and a later Drag moves instead of
    // placing another object. Place("Crate", 0, -1.5) becomes `click PaletteCrate`, `world tap 0
    // -1.5`, `click SelectTool`.
    std::ostringstream s;
    s << "click Palette" << caption << "\nworld tap " << x << " " << y << "\nclick SelectTool\n";
    return s.str();
}
// What a drag does depends on the tool in hand: with the select tool it moves the object under its
// first point, with the link tool it joins the objects at its two ends.
std::string Drag(float x1, float y1, float x2, float y2) {
    std::ostringstream s;
    s << "world drag " << x1 << " " << y1 << " " << x2 << " " << y2 << " 0.3\nframes 2\n";
    return s.str();
}
// The first point is the object that will hold the reference, the second the one referred to:
// button first, then door. The select tool is taken up again for the steps after it.
std::string Link(float x1, float y1, float x2, float y2) { return "click LinkTool\n" + Drag(x1, y1, x2, y2) + "click SelectTool\n"; }
// Selects, places or adds a corner, depending on the tool or palette entry chosen before it.
std::string Tap(float x, float y) {
    std::ostringstream s;
    s << "world tap " << x << " " << y << "\n";
    return s.str();
}
// A frame follows each press, so that a run of equal keys, such as forty undos, arrives as
// separate presses.
std::string Key(const std::string& key) { return "key " + key + "\nframes 1\n"; }
// Redo has two key chords, and the detours below use both.
const std::string kUndo = Key("ctrl+z"), kRedo = Key("ctrl+y"), kRedoShift = Key("ctrl+shift+z"), kDelete = Key("delete");

// Each test gets a fixture, and so a folder, of its own. Runs within one test share that folder:
// files under data carry over to the next run, as the saved-level test needs, unless LevelAfter
// clears them.
class EditorRunnerTest : public ::testing::Test {
protected:
    // Made before any run, because Records and the level files some tests write go in here before
    // the game starts.
    void SetUp() override { fs::create_directories(dir / "data"); }

    // The game runs inside the test's folder, so the bare names in a script's dumps and pictures
    // land where Dump and ExpectLooksAsCheckedIn look for them. `scene` may be a scene's name or a
    // level file's path relative to that folder. The seed and the size are fixed so that runs can
    // be compared. run.txt is written anew for each run.
    fbtest::ProcessResult Run(const std::string& script, const std::string& scene = "EditorScene") {
        return fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && " +
                                  fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") +
                                  " --headless --seed 1 --size 1280x720 --data-dir data --log game.log --scene " +
                                  fbtest::ShellQuote(scene) + " --script " + fbtest::ShellQuote(dir.Write("run.txt", script)));
    }
    // The level the editor holds at the end of `steps`, as the file it would save.
    std::string LevelAfter(const std::string& steps) {
        // Starts from empty data, so that nothing an earlier sequence kept can colour this one;
        // the comparisons rest on both runs beginning alike.
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        const auto r = Run("wait 0.2\n" + steps + "dump end.json\n");
        // EXPECT rather than ASSERT, since the fatal kind can only be used in a function returning
        // void.
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return Dump("end.json")["editor"]["scene"];
    }
    // Parsing throws on text that is not JSON, and GoogleTest turns the exception into a failure
    // of the test.
    json Dump(const std::string& name) { return json::parse(fbtest::TempDir::Read(dir / name)); }
    // The dump holds the level as a string of JSON text, hence the second parse. Tests that want
    // byte equality compare the string itself.
    static json Scene(const json& dump) { return json::parse(dump["editor"]["scene"].get<std::string>()); }
    // Gives a pointer into `scene`, valid only as long as that object lives, or null when no
    // object matches.
    static const json* Named(const json& scene, const std::string& name) {
        for (const json& o : scene["objects"]) {
            // A name takes precedence over the template, and the template counts only for an
            // object without a name. With neither, the id is null, which equals no string. The
            // contains checks come first because a const json must not be indexed by a key it
            // lacks.
            const json& id = o.contains("name") ? o["name"] : o.contains("template") ? o["template"] : json();
            if (id == name) return &o;
        }
        return nullptr;
    }
    // The player's name in fresh records, and these levels unlocked.
    void Records(const std::string& playerName, int unlocked) {
        // Works in the test's own process but writes to the data folder the game reads, so it has
        // to come before Run. The level table must be built before it is indexed; level n sits at
        // n - 1.
        GameGlobals::Initialise(dir / "data");
        GameGlobals::BuildLevelsInfo();
        for (int n = 1; n <= unlocked; ++n) GameGlobals::Levels[static_cast<size_t>(n - 1)].IsEnabled = true;
        GameGlobals::PlayerData.PlayerName = playerName;
        ASSERT_TRUE(GameGlobals::SaveLevelInfo());
        ASSERT_TRUE(GameGlobals::SavePlayerInfo());
    }
    void ExpectLooksAsCheckedIn(const std::string& picture) {
        EXPECT_TRUE(fbtest::LooksAsCheckedIn(dir / picture, kSource + "/docs/screenshots/editor/" + picture,
                                             fs::path(FB_BINARY_DIR) / "editor-screenshots"));
    }

    fbtest::TempDir dir;
};

TEST_F(EditorRunnerTest, StepsWithUndosAndRedosOnTheWayEndAsThePlainStepsDo) {
    const std::string crate = Place("Crate", 0, -1.5), stone = Place("Stone", 3, -1.5);
    const std::string door = Place("Door", 7, -0.5), button = Place("Button", 2, -1.9);
    const std::string link = Link(2, -1.9, 7, -0.5);
    // Each detour must end in the same level text as its plain sequence. In the fourth case the
    // two undos take back the removal and then the placing, the two redos repeat both, and the
    // last undo brings the crate back: the same as placing it once.
    const struct {
        const char* what;
        std::string detour;
        std::string plain;
    } cases[] = {
        {"a place undone and redone", crate + stone + kUndo + kRedo, crate + stone},
        {"a move undone and redone", crate + Drag(0, -1.5, 4, 1) + kUndo + kRedoShift, crate + Drag(0, -1.5, 4, 1)},
        {"a removal with the link to it undone", door + button + link + Tap(7, -0.5) + kDelete + kUndo, door + button + link},
        {"a removal undone twice, redone twice, undone", crate + Tap(0, -1.5) + kDelete + kUndo + kUndo + kRedo + kRedo + kUndo,
         crate},
        {"a place undone, then another", crate + kUndo + stone, stone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string detour = LevelAfter(c.detour);
        EXPECT_EQ(detour, LevelAfter(c.plain));
        // Without this, two scripts whose taps all missed would both leave the new level and still
        // count as equal.
        EXPECT_NE(detour, LevelAfter("")) << "the steps did something";
    }
    // The link is drawn from the button to the door, and the removal took it.
    const json linked = json::parse(LevelAfter(door + button + link));
    // Objects are named by kind and number, and a link is stored as a reference to the other
    // object's name.
    EXPECT_EQ((*Named(linked, "DoorButton1"))["components"][0]["Door"], json({{"object", "Door1"}}));
    const json removed = json::parse(LevelAfter(door + button + link + Tap(7, -0.5) + kDelete));
    EXPECT_FALSE(Named(removed, "Door1"));
    // The link was the button's only override, so once the door is gone the whole components key
    // must go too, not stay behind empty.
    EXPECT_FALSE((*Named(removed, "DoorButton1")).contains("components"));
}

// The texts are compared, not the parsed values, so key order and number format have to come back
// as well.
TEST_F(EditorRunnerTest, UndoingEverythingGivesTheNewLevelByteForByte) {
    // Every kind of step: places, a pair, a move, a link, a drawn line and rock, a field typed
    // into the panel, the palette, a duplicate and a removal.
    std::string steps = "dump start.json\n" + Place("Crate", 0, -1.5) + Place("Rings", -2, 1) + Drag(0, -1.5, 1, 2) +
                        Place("Door", 7, -0.5) + Place("Button", 4, -1.9) + Link(4, -1.9, 7, -0.5) +
                        "click GroundTool\n" + Tap(8, 2) + Tap(10, 2.5) + Key("return") + "click RockTool\n" + Tap(3, 3) +
                        Tap(5, 3) + Tap(4, 4.5) + Tap(3, 3) + "click SelectTool\n" + Tap(1, 2) +
                        "click Field_Breakable.Type\n";
    // Empties the field before typing; a leftover letter would show up in the exact comparison of
    // the crate's components below.
    for (int i = 0; i < 9; ++i) steps += "key backspace\n";
    // typed.json is taken before the later steps, while the crate's field is the newest change.
    // The button is then duplicated and the linked door removed, so undoing the removal also has
    // to restore what referred to it.
    steps += "text StoneBlock\nkey return\nframes 2\ndump typed.json\nclick LookButton\n" + Tap(4, -1.9) + Key("ctrl+d") +
             Tap(7, -0.5) + kDelete + "dump edited.json\n";
    // More undos than there are steps: the surplus ones must do nothing.
    for (int i = 0; i < 40; ++i) steps += kUndo;
    steps += "dump undone.json\n";
    const auto r = Run("wait 0.2\n" + steps);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json edited = Dump("edited.json");
    const int done = edited["editor"]["undo"];
    // Crate, rings, move, door, button, link, ground line, rock, typed field, look, duplicate,
    // removal: twelve. A line or rock drawn with several taps is one step, and so is a field typed
    // key by key.
    EXPECT_EQ(done, 12) << edited["editor"]["scene"];
    const json crate = *Named(Scene(Dump("typed.json")), "Crate1");
    EXPECT_EQ(crate["components"], json::array({{{"type", "Breakable"}, {"Type", "StoneBlock"}}})) << crate;
    const json& dusk = (*Named(Scene(edited), "LevelCamera"))["components"][0]["background"];
    EXPECT_NE(dusk, (*Named(Scene(Dump("start.json")), "LevelCamera"))["components"][0]["background"]);

    const json undone = Dump("undone.json");
    EXPECT_EQ(undone["editor"]["scene"], Dump("start.json")["editor"]["scene"]);
    EXPECT_EQ(undone["editor"]["undo"], 0);
    // Every step waits to be redone, and the surplus undos added nothing to the count.
    EXPECT_EQ(undone["editor"]["redo"], done);
}

TEST_F(EditorRunnerTest, AThousandStepsThenAThousandUndos) {
    std::string steps = "dump start.json\nclick PaletteCoin\n";
    // The palette entry stays chosen, so each tap places another coin. Rows hold 30 coins, 0.5
    // apart, and rise by 0.25: i = 31 lands at (-3.5, -0.75), and the last, i = 499, at (5.5, 3).
    for (int i = 0; i < 500; ++i) steps += Tap(-4.0f + static_cast<float>(i % 30) * 0.5f, -1.0f + static_cast<float>(i / 30) * 0.25f);
    steps += "click SelectTool\n";
    // Each arrow press moves the selection and must count as a step of its own.
    for (int i = 0; i < 500; ++i) steps += "key right\nframes 1\n";
    steps += "dump done.json\n";
    for (int i = 0; i < 1000; ++i) steps += kUndo;
    steps += "dump undone.json\n";
    const auto r = Run("wait 0.2\n" + steps);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json done = Dump("done.json");
    // 500 coins and 500 moves: neighbouring moves are not merged into one step, and the history
    // drops none of the thousand.
    EXPECT_EQ(done["editor"]["undo"], 1000);
    EXPECT_EQ(done["editor"]["objects"], Dump("start.json")["editor"]["objects"].get<int>() + 500);
    const json undone = Dump("undone.json");
    EXPECT_EQ(undone["editor"]["scene"], Dump("start.json")["editor"]["scene"]);
    EXPECT_EQ(undone["editor"]["redo"], 1000);
}

TEST_F(EditorRunnerTest, ALevelBuiltByScriptIsPlayedToItsPortalAndEscapeComesBackToTheSameEditing) {
    // The first drag brings what stands at x = 12 to x = -1, within reach of a single jump, and
    // the coin at x = -3 lies on the way. Tapping the coin leaves it selected, so that the return
    // from play has a selection to restore.
    const std::string build = Drag(12, -0.9, -1, -0.9) + Place("Coin", -3, -1) + Tap(-3, -1) + "dump editing.json\n";
    // The drag pulls back to the left and down from the start, which sends the player right,
    // through the coin.
    const std::string play = "click PlayButton\nwait 3.5\nworld drag -6 -1.4 -8 -2.4 0.3\nwait 3\ndump played.json\n";
    const auto r = Run("wait 0.2\n" + build + play + "key escape\nwait 3\ndump back.json\n");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json played = Dump("played.json");
    EXPECT_EQ(played["scene"], "Untitled") << "an unnamed level plays under a name of its own";
    EXPECT_TRUE(fbtest::DumpObject(played, "MainCanvas/EndGamePanel")["active"]) << "the portal ended the run";
    EXPECT_THAT(fbtest::DumpFields(played, "MainCanvas/EndGamePanel/Card/MainPanelText", "UiText")["text"].get<std::string>(),
                HasSubstr("Test play : 1 jumps"));
    const json& mode = fbtest::DumpFields(played, "LevelManager", "PlayerLevelMode");
    EXPECT_EQ(mode["_testPlay"], true);
    EXPECT_EQ(played["globals"]["PlayerData"]["MainCurrency"], 5) << "the coin on the way, picked up in play";
    EXPECT_FALSE(fs::exists(dir / "data/level-bests.json")) << "a test play books no best";

    const json editing = Dump("editing.json"), back = Dump("back.json");
    EXPECT_EQ(back["scene"], "EditorScene");
    EXPECT_EQ(back["editor"]["scene"], editing["editor"]["scene"]);
    // An equal count shows that playing added no step to the history and lost none.
    EXPECT_EQ(back["editor"]["undo"], editing["editor"]["undo"]);
    EXPECT_EQ(back["editor"]["selection"], json::array({"PickUp1"}));
    EXPECT_EQ(fbtest::DumpObject(back, "Main Camera")["position"], fbtest::DumpObject(editing, "Main Camera")["position"]);
    EXPECT_EQ(fbtest::DumpFields(back, "Main Camera", "Camera")["size"], fbtest::DumpFields(editing, "Main Camera", "Camera")["size"]);
    EXPECT_EQ(back["timeScale"], 0.0) << "the level stands still again";
    EXPECT_EQ(back["globals"]["PlayerData"]["MainCurrency"], 0) << "a player's level pays nothing to keep";
}

TEST_F(EditorRunnerTest, ASavedLevelIsASceneFileTheLoaderPlaysAndTheLevelListShows) {
    Records("Ann", 1);
    // Return commits the typed name before the save, which takes the file's name from it.
    const std::string save = "click NameField\ntext Hilltop\nkey return\nclick SaveButton\nframes 1\ndump saved.json\n";
    auto r = Run("wait 0.2\n" + Drag(12, -0.9, -1, -0.9) + save);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json saved = Dump("saved.json");
    EXPECT_EQ(saved["editor"]["name"], "Hilltop");
    EXPECT_EQ(saved["editor"]["saved"], true);
    const std::string file = dir / "data/levels/Hilltop.json";
    ASSERT_TRUE(fs::exists(file));
    // The file on disk is the very text the editor holds, byte for byte.
    EXPECT_EQ(fbtest::TempDir::Read(file), saved["editor"]["scene"]);
    EXPECT_EQ((*Named(Scene(saved), "LevelManager"))["components"][0]["Maker"], "Ann");
    // No temporary file may be left beside the saved level.
    EXPECT_FALSE(fs::exists(file + ".tmp"));

    // The same file is a level of the game: played to its portal, its best kept.
    r = Run("wait 1\nworld drag -6 -1.4 -8 -2.4 0.3\nwait 3\ndump played.json\n", "data/levels/Hilltop.json");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json played = Dump("played.json");
    EXPECT_EQ(played["scene"], "Hilltop");
    EXPECT_TRUE(fbtest::DumpObject(played, "MainCanvas/EndGamePanel")["active"]);
    // Bests are kept under the level's name; the one drag makes one jump.
    EXPECT_EQ(json::parse(fbtest::TempDir::Read(dir / "data/level-bests.json")), json({{"Hilltop", 1}}));

    // A third run on the same data folder, so the list sees both the saved file and the best just
    // booked.
    r = Run("wait 0.5\ndump levels.json\n", "LevelsScene");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json levels = Dump("levels.json");
    std::vector<std::string> captions, makers, progress;
    for (const json& o : levels["objects"]) {
        const std::string path = o["path"];
        // Called only once a path has matched, since other objects need not have a TextRenderer to
        // read.
        auto text = [&] { return fbtest::DumpFields(levels, path, "TextRenderer")["text"].get<std::string>(); };
        if (path == "PlayerLevelTile/Caption") captions.push_back(text());
        if (path == "PlayerLevelTile/Maker") makers.push_back(text());
        if (path == "PlayerLevelTile/Progress") progress.push_back(text());
    }
    EXPECT_THAT(captions, ::testing::ElementsAre("Hilltop"));
    EXPECT_THAT(makers, ::testing::ElementsAre("by Ann"));
    EXPECT_THAT(progress, ::testing::ElementsAre("Best 1"));
}

TEST_F(EditorRunnerTest, ACopyStartsFromAnUnlockedShippedLevelOnly) {
    // Only level 1 is unlocked, so the panel may offer that one for copying and not level 2.
    Records("Ann", 1);
    const auto r = Run("wait 0.2\nclick OpenButton\nframes 2\ndump picking.json\nclick Pick_copy_1\nframes 2\ndump copied.json\n");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json picking = Dump("picking.json");
    EXPECT_TRUE(fbtest::FindDumpObject(picking, "EditorCanvas/OpenPanel/Items/Pick_copy_1"));
    EXPECT_FALSE(fbtest::FindDumpObject(picking, "EditorCanvas/OpenPanel/Items/Pick_copy_2")) << "level 2 is locked";

    const json copied = Dump("copied.json");
    EXPECT_EQ(copied["editor"]["name"], "Level1-copy");
    const json scene = Scene(copied);
    EXPECT_TRUE(Named(scene, "GroundStart")) << "Level1's own ground";
    const json& manager = *Named(scene, "LevelManager");
    // Searches the object's whole text, so a shipped level's number or mode is found however deep
    // it sits.
    EXPECT_THAT(manager.dump(), ::testing::Not(HasSubstr("LevelNumber"))) << manager;
    EXPECT_THAT(manager.dump(), ::testing::Not(HasSubstr("NumberedLevelMode")));
    // The player's mode is expected as the last component.
    const json& mode = manager["components"].back();
    EXPECT_EQ(mode["type"], "PlayerLevelMode");
    EXPECT_EQ(mode["Maker"], "Ann");
    // The copy takes over the par of the shipped level it came from.
    EXPECT_EQ(mode["Par"], game::LevelPars::Of(kSource + "/content", 1));
}

TEST_F(EditorRunnerTest, HostileLevelFilesAreNamedAndNeitherStopNorHangTheGame) {
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += "[";
    // Deep never closes its 200 brackets; Types is sound JSON with values of the wrong kind; Huge
    // is sound too but padded with 9 MiB of spaces (9 << 20 bytes), so only its size speaks
    // against it; Strange names a component that does not exist.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Deep", "{\"objects\": " + deep},
        {"Types", R"({"objects": [{"template": 5, "position": "here"}]})"},
        {"Huge", "{\"objects\": [" + std::string(9u << 20, ' ') + "]}"},
        {"Strange", R"({"objects": [{"template": "LevelManager", "components": [{"type": "NoSuchComponent"}]}]})"},
    };
    for (const auto& [name, text] : files) dir.Write("data/levels/" + name + ".json", text);
    // Opening a pipe nobody writes to would normally block, and /dev/zero never ends, so a plain
    // read of either file would hang the game.
    ASSERT_EQ(::mkfifo((dir / "data/levels/Pipe.json").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "data/levels/Endless.json");
    auto r = Run("wait 0.5\ndump levels.json\n", "LevelsScene");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json levels = Dump("levels.json");
    std::vector<std::string> shown;
    for (const json& o : levels["objects"]) {
        if (o["path"] == "PlayerLevelTile/Progress") shown.push_back(fbtest::DumpFields(levels, o["path"], "TextRenderer")["text"]);
    }
    EXPECT_THAT(shown, ::testing::Each("damaged"));
    // Each also passes on an empty list, so the count matters: four written files, the pipe and
    // the link.
    EXPECT_EQ(shown.size(), 6u);
    const std::string log = fbtest::TempDir::Read(dir / "game.log");
    for (const char* name : {"Deep", "Types", "Huge", "Strange", "Pipe", "Endless"}) {
        EXPECT_THAT(log, HasSubstr(std::string("my level ") + name + " cannot be played")) << log;
    }
    // The editor refuses to open what it cannot read, saying why, and goes on; a level it can
    // read opens with what the loader refuses left out of the view, to be mended.
    std::string steps = "wait 0.2\n";
    // Types is not among them, because it parses and can therefore be opened.
    const std::vector<std::string> unreadable = {"Deep", "Huge", "Pipe", "Endless"};
    // All in one run, so after each refusal the editor has to be still working for the next file,
    // and Types opens after four of them.
    for (const std::string& name : unreadable) {
        steps += "click OpenButton\nframes 1\nclick Pick_mine_" + name + "\nframes 1\ndump open-" + name + ".json\n";
    }
    steps += "click OpenButton\nframes 1\nclick Pick_mine_Types\nframes 1\ndump open-Types.json\n";
    r = Run(steps);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const std::string& name : unreadable) {
        const json open = Dump("open-" + name + ".json");
        EXPECT_EQ(open["editor"]["name"], "") << name << ": still the new level";
        EXPECT_THAT(fbtest::DumpFields(open, "EditorCanvas/StatusText", "UiText")["text"].get<std::string>(),
                    HasSubstr("Cannot open it")) << name;
    }
    const json types = Dump("open-Types.json");
    EXPECT_EQ(types["editor"]["name"], "Types");
    EXPECT_TRUE(Named(Scene(types), "Object1")) << "kept in the level, named";
    EXPECT_FALSE(fbtest::FindDumpObject(types, "EditorLevel/Object1")) << "left out of the view";
}

TEST_F(EditorRunnerTest, PicturesOfThePaletteAndOfASelectionWithItsProperties) {
    // The first picture shows the palette with Crate chosen, the second the monster selected by
    // the tap at the point where it was placed.
    const std::string steps = Place("Monster", 2, -1.5) + Place("Rings", -2, 1) + Place("Sign", 6, -2) +
                              "click PaletteCrate\nscreenshot palette.png\nclick SelectTool\n" + Tap(2, -1.5) +
                              "frames 1\nscreenshot selection.png\n";
    const auto r = Run("wait 0.2\n" + steps);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ExpectLooksAsCheckedIn("palette.png");
    ExpectLooksAsCheckedIn("selection.png");
}

}  // namespace
