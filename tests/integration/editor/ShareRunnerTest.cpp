// A level made, proved and shared through the real game binary, driven as a player drives it: built
// by script in the editor, test-played to its portal, proved by the real solver in its own process
// (a level of one jump, so the proof takes about a second), exported as NAME.flingball and dropped on
// a game with a fresh data folder, which lists it only once a headless copy of the game has played
// its proof to the portal. A tampered export (a coin moved) and a proof that does not reach the
// portal are refused with a line; any change clears a proof; the pictures of the problem markers
// and the proof's ghost route are in docs/screenshots/editor (FB_UPDATE_SCREENSHOTS=1 takes new ones).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "game/globals/GameGlobals.h"
#include "tests/support/DumpQuery.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using game::GameGlobals;
using nlohmann::json;
using ::testing::HasSubstr;

const std::string kSourceTree = FB_SOURCE_DIR;

// The new level with its portal dragged near the start and a coin on the way: one jump.
const std::string kBuild =
    "wait 0.2\nworld drag 12 -0.9 -1 -0.9 0.3\nframes 2\nclick PaletteCoin\nworld tap -3 -1\nclick SelectTool\n"
    "click NameField\ntext Hop\nkey return\n";
const std::string kTestPlay = "click PlayButton\nwait 3.5\nworld drag -6 -1.4 -8 -2.4 0.3\nwait 3\ndump played.json\n"
                              "key escape\nwait 3\n";
const std::string kProve = "click ProveButton\nframes 1\ndump proving.json\nawait 120\nframes 2\ndump proved.json\n";

class ShareRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* data : {"data", "fresh"}) fs::create_directories(dir / data);
        // The maker's name in fresh records.
        GameGlobals::Initialise(dir / "data");
        GameGlobals::BuildLevelsInfo();
        GameGlobals::PlayerData.PlayerName = "Ann";
        ASSERT_TRUE(GameGlobals::SaveLevelInfo());
        ASSERT_TRUE(GameGlobals::SavePlayerInfo());
    }

    fbtest::ProcessResult Run(const std::string& data, const std::string& script, const std::string& scene) {
        return fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && " +
                                  fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") +
                                  " --headless --seed 1 --size 1280x720 --data-dir " + data + " --log game.log --scene " +
                                  fbtest::ShellQuote(scene) + " --script " + fbtest::ShellQuote(dir.Write("run.txt", script)));
    }
    json Dump(const std::string& name) { return json::parse(fbtest::TempDir::Read(dir / name)); }
    // What the game says of `file` dropped on it with a fresh data folder (or the one it has).
    json Import(const std::string& file, bool fresh = true) {
        if (fresh) fs::remove_all(dir / "fresh");
        fs::create_directories(dir / "fresh");
        const auto r = Run("fresh", "wait 0.2\ndrop " + file + "\nframes 2\nawait 60\nframes 2\ndump imported.json\n",
                           "LevelsScene");
        EXPECT_EQ(r.exitCode, 0) << r.output;
        const json imports = Dump("imported.json")["imports"];
        EXPECT_EQ(imports.size(), 1u);
        return imports.empty() ? json::object() : imports[0];
    }
    void ExpectLooksAsCheckedIn(const std::string& picture) {
        EXPECT_TRUE(fbtest::LooksAsCheckedIn(dir / picture, kSourceTree + "/docs/screenshots/editor/" + picture,
                                             fs::path(FB_BINARY_DIR) / "editor-screenshots"));
    }

    fbtest::TempDir dir;
};

TEST_F(ShareRunnerTest, ALevelMadeInTheEditorIsProvedExportedAndImportedByItsProof) {
    const std::string exported = "click ExportButton\nframes 1\ndump exported.json\nscreenshot route.png\n";
    auto r = Run("data", kBuild + kTestPlay + kProve + exported, "EditorScene");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(fbtest::DumpObject(Dump("played.json"), "MainCanvas/EndGamePanel")["active"]) << "test-played to the portal";
    const json proving = Dump("proving.json"), proved = Dump("proved.json");
    EXPECT_TRUE(fbtest::DumpObject(proving, "EditorCanvas/ProofBar")["active"]) << "the bar shows while it runs";
    EXPECT_TRUE(proved["editor"]["proved"]);
    EXPECT_EQ(proved["editor"]["par"], 1);
    EXPECT_GE(proved["editor"]["route"], 6) << "ghost dots along the route, 0.35 units apart";
    EXPECT_FALSE(fbtest::DumpObject(proved, "EditorCanvas/ProofBar")["active"]);
    EXPECT_THAT(fbtest::DumpFields(proved, "EditorCanvas/ProofText", "UiText")["text"].get<std::string>(),
                HasSubstr("Proved: par 1"));
    const json scene = json::parse(proved["editor"]["scene"].get<std::string>());
    bool parSet = false;
    for (const json& o : scene["objects"]) {
        for (const json& c : o.value("components", json::array())) parSet |= c.value("type", "") == "PlayerLevelMode" && c["Par"] == 1;
    }
    EXPECT_TRUE(parSet) << "the route's jumps are the level's par";
    ExpectLooksAsCheckedIn("route.png");

    const std::string file = "data/shared/Hop.flingball";
    ASSERT_TRUE(fs::exists(dir / file)) << r.output;
    const json shared = json::parse(fbtest::TempDir::Read(dir / file));
    EXPECT_EQ(shared["name"], "Hop");
    EXPECT_EQ(shared["maker"], "Ann");
    EXPECT_EQ(shared["par"], 1);
    EXPECT_EQ(shared["scene"], scene);
    EXPECT_THAT(shared["proof"].get<std::string>(), HasSubstr("# covers levels/Hop.json "));

    // On another machine: listed once its proof has completed it, with the maker and the par.
    const json imported = Import(file);
    EXPECT_EQ(imported["state"], "imported") << imported;
    EXPECT_EQ(imported["line"], "Imported Hop (by Ann, par 1)");
    EXPECT_EQ(fbtest::TempDir::Read(dir / "fresh/levels/Hop.json"), proved["editor"]["scene"]);
    EXPECT_EQ(fbtest::DumpFields(Dump("imported.json"), "PlayerLevelTile/Caption", "TextRenderer")["text"], "Hop")
        << "the list showing takes the level in at once";
    r = Run("fresh", "wait 0.5\ndump levels.json\n", "LevelsScene");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json levels = Dump("levels.json");
    EXPECT_EQ(fbtest::DumpFields(levels, "PlayerLevelTile/Maker", "TextRenderer")["text"], "by Ann");
    EXPECT_EQ(fbtest::DumpFields(levels, "PlayerLevelTile/Progress", "TextRenderer")["text"], "Par 1");

    // Dropped again: it is there already. Over another level of that name: it comes in beside it.
    EXPECT_EQ(Import(file, false)["line"], "Hop is already among your levels (by Ann, par 1)");
    dir.Write("fresh/levels/Hop.json", "{\"objects\": []}\n");
    EXPECT_EQ(Import(file, false)["line"], "Imported Hop-2 (by Ann, par 1)");
    EXPECT_EQ(fbtest::TempDir::Read(dir / "fresh/levels/Hop.json"), "{\"objects\": []}\n") << "the player's own level kept";
    EXPECT_EQ(fbtest::TempDir::Read(dir / "fresh/levels/Hop-2.json"), proved["editor"]["scene"]);

    // A coin moved after the proof: refused before anything is played.
    json tampered = shared;
    int moved = 0;
    for (json& o : tampered["scene"]["objects"]) {
        if (o.value("template", "") != "PickUp") continue;
        o["position"][0] = o["position"][0].get<double>() + 1;
        ++moved;
    }
    ASSERT_EQ(moved, 1);
    dir.Write("tampered.flingball", tampered.dump());
    json refused = Import("tampered.flingball");
    EXPECT_EQ(refused["state"], "refused");
    EXPECT_EQ(refused["line"], "Not imported: tampered.flingball: the level has changed since its proof was made");
    EXPECT_FALSE(fs::exists(dir / "fresh/levels"));

    // A proof, its header true to the scene, that stops before its launch.
    json shortProof = shared;
    const std::string proof = shared["proof"];
    const size_t launch = std::min(proof.find("\ndown "), proof.find("\ndrag "));
    ASSERT_NE(launch, std::string::npos) << proof;
    shortProof["proof"] = proof.substr(0, launch + 1);
    dir.Write("short.flingball", shortProof.dump());
    refused = Import("short.flingball");
    EXPECT_EQ(refused["state"], "refused");
    EXPECT_EQ(refused["line"], "Not imported: short.flingball: its proof does not complete it");
    EXPECT_FALSE(fs::exists(dir / "fresh/levels"));
}

TEST_F(ShareRunnerTest, AChangeClearsTheProofAndAProofEndsOnCancelAndWhenTheEditorIsLeft) {
    const std::string change = "world tap -3 -1\nkey right\nframes 2\ndump changed.json\nclick ExportButton\nframes 1\n"
                               "dump unexported.json\n";
    const std::string cancel = "click ProveButton\nframes 1\nclick ProveButton\nframes 2\ndump cancelled.json\n";
    // A proof under way when the editor is left goes with it (headless frames outrun the solver).
    const std::string leave = "click ProveButton\nframes 1\ndump running.json\nclick MenuButton\nwait 3\ndump left.json\n";
    const auto r = Run("data", kBuild + kProve + change + cancel + leave, "EditorScene");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Dump("proved.json")["editor"]["proved"]);
    const json changed = Dump("changed.json");
    EXPECT_FALSE(changed["editor"]["proved"]);
    EXPECT_EQ(changed["editor"]["route"], 0) << "no ghost dots for a level that changed";
    EXPECT_THAT(fbtest::DumpFields(Dump("unexported.json"), "Editor", "LevelEditor")["_status"].get<std::string>(),
                HasSubstr("Not exported: prove the level first"));
    EXPECT_FALSE(fs::exists(dir / "data/shared/Hop.flingball"));
    const json cancelled = Dump("cancelled.json");
    EXPECT_EQ(fbtest::DumpFields(cancelled, "Editor", "LevelEditor")["_proving"], false);
    EXPECT_THAT(fbtest::DumpFields(cancelled, "Editor", "LevelEditor")["_status"].get<std::string>(),
                HasSubstr("Proof cancelled"));
    EXPECT_FALSE(cancelled["editor"]["proofRunning"]);
    EXPECT_TRUE(Dump("running.json")["editor"]["proofRunning"]);
    const json left = Dump("left.json");
    EXPECT_EQ(left["scene"], "MainMenuScene");
    EXPECT_FALSE(left["editor"]["proofRunning"]) << "leaving the editor ends its proof";
}

TEST_F(ShareRunnerTest, ProblemsAreMarkedOnTheirObjectsAndStopTheProof) {
    const std::string crate = "click PaletteCrate\nworld tap 0 -3\nclick SelectTool\nworld tap 4 3\nframes 12\n";
    const auto r = Run("data", "wait 0.2\n" + crate + "screenshot problems.png\nclick ProveButton\nframes 1\ndump refused.json\n",
                       "EditorScene");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json refused = Dump("refused.json");
    EXPECT_THAT(fbtest::DumpFields(refused, "EditorCanvas/ProblemsText", "UiText")["text"].get<std::string>(),
                HasSubstr("Crate1: starts inside terrain at (0, -3)"));
    EXPECT_THAT(fbtest::DumpFields(refused, "Editor", "LevelEditor")["_status"].get<std::string>(),
                HasSubstr("Mend the problems first: Crate1"));
    EXPECT_EQ(fbtest::DumpFields(refused, "Editor", "LevelEditor")["_proving"], false);
    ExpectLooksAsCheckedIn("problems.png");
}

}  // namespace
