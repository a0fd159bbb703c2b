// The arena and endless scenes end to end: the real game binary opens each by name,
// a seed gives one layout, the two replays play a run to its end from a fresh data
// folder, and the pictures of each scene match the ones in docs/screenshots/modes.

#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "game/globals/GameGlobals.h"
#include "tests/support/Process.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/DumpQuery.h"
#include "tests/support/TempDir.h"

namespace {

using game::GameGlobals;
using nlohmann::json;
using ::testing::HasSubstr;

const std::string kSource = FB_SOURCE_DIR;

// The tests run the game in a temporary folder and read back its dumps, pictures and player
// record. Roots and Bats pick out the objects a scene created at its start, so that their number
// and places can be compared between runs.
class ModesRunnerTest : public ::testing::Test {
protected:
    // The seed is a parameter here because the layout test needs to vary it; the other tests keep
    // to 1, which the replays and the checked-in pictures depend on.
    fbtest::ProcessResult Play(const std::string& script, const std::string& scene, int seed = 1) {
        const std::string command = "cd " + fbtest::ShellQuote(dir.Path()) + " && " +
                                    fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") +
                                    " --headless --seed " + std::to_string(seed) + " --size 1280x720 --data-dir " +
                                    fbtest::ShellQuote(dir / "data") + " --log game.log --script " +
                                    fbtest::ShellQuote(script) + " --scene " + fbtest::ShellQuote(scene);
        return fbtest::RunProcess(command);
    }
    json Dump(const std::string& name) { return json::parse(fbtest::TempDir::Read(dir / name)); }

    static const json* Find(const json& dump, const std::string& path) { return fbtest::FindDumpObject(dump, path); }
    static const json& Object(const json& dump, const std::string& path) { return fbtest::DumpObject(dump, path); }
    static const json& Fields(const json& dump, const std::string& path, const std::string& type) {
        return fbtest::DumpFields(dump, path, type);
    }
    static std::string Text(const json& dump, const std::string& path) { return Fields(dump, path, "UiText")["text"]; }
    // Root objects whose path starts with `prefix`, in dump order.
    static std::vector<const json*> Roots(const json& dump, const std::string& prefix) {
        // The pointers lead into the dump passed in, so it must outlive the list; never call this
        // with a temporary dump and keep the result.
        std::vector<const json*> out;
        for (const auto& o : dump["objects"]) {
            const std::string path = o["path"];
            // rfind with position 0 can match only at the start, so it tests for the prefix. A
            // slash marks a child: "EndlessSection/PortalPlaceholder" has the prefix but is left
            // out.
            if (path.rfind(prefix, 0) == 0 && path.find('/') == std::string::npos) out.push_back(&o);
        }
        return out;
    }
    // The arena's bats: the instances of its two bat templates.
    static std::vector<const json*> Bats(const json& dump) {
        std::vector<const json*> out;
        for (const json* o : Roots(dump, "Bat")) {
            // The prefix alone would also let in any other root object whose name starts with
            // "Bat", so the full name is compared. Several bats may share one path; each is still
            // an entry of its own.
            if ((*o)["path"] == "Bat" || (*o)["path"] == "BatGhost") out.push_back(o);
        }
        return out;
    }
    // The picture taken in the run against the one in docs/screenshots/modes.
    void ExpectLooksAsCheckedIn(const std::string& picture) {
        // The same file name serves on both sides, so a picture taken by a script must be named
        // like its checked-in counterpart.
        EXPECT_TRUE(fbtest::LooksAsCheckedIn(dir / picture, kSource + "/docs/screenshots/modes/" + picture,
                                             std::filesystem::path(FB_BINARY_DIR) / "modes-screenshots"));
    }
    // Only the player file is read: the arena bests, the checkpoint and the distance are all kept
    // in that record.
    void ReadFiles() {
        GameGlobals::Initialise(dir / "data");
        ASSERT_TRUE(GameGlobals::LoadPlayerInfo());
    }

    fbtest::TempDir dir;
};

TEST_F(ModesRunnerTest, EachArenaAndTheCourseOpenByNameAndLookAsCheckedIn) {
    struct Case {
        const char* scene;
        const char* picture;
        size_t bats;
    };
    // The bat count also tells the two modes apart: 0 marks the endless course, and the checks
    // below that depend on the mode follow from it.
    const Case cases[] = {{"BatSmashEasyScene", "arena-easy", 6},
                          {"BatSmashMediumScene", "arena-medium", 10},
                          {"BatSmashHardScene", "arena-hard", 16},
                          {"EndlessScene", "endless", 0}};
    for (const Case& c : cases) {
        const std::string picture = c.picture + std::string(".png");
        const std::string script = dir.Write("open.txt", "wait 2\nscreenshot " + picture + "\ndump open.json\n");
        // The four cases share one temporary folder. Each needs a fresh record, as the length of
        // the course depends on the saved checkpoint.
        std::filesystem::remove_all(dir / "data");
        const auto r = Play(script, c.scene);
        ASSERT_EQ(r.exitCode, 0) << c.scene << r.output;
        const json open = Dump("open.json");
        EXPECT_EQ(open["scene"], c.scene);
        const json& manager = Fields(open, "LevelManager", "MainManager");
        const bool arena = c.bats > 0;
        EXPECT_EQ(manager["IsBatSmash"], arena);
        EXPECT_EQ(manager["IsEndless"], !arena);
        // Neither mode is one of the numbered levels, which start at 1.
        EXPECT_LT(manager["LevelNumber"].get<int>(), 1);
        EXPECT_EQ(Bats(open).size(), c.bats) << c.scene;
        EXPECT_EQ(Object(open, "MainCanvas/SmashText")["active"], arena);
        EXPECT_EQ(Object(open, "MainCanvas/SmashTimeRemainingText")["active"], arena);
        EXPECT_EQ(Object(open, "MainCanvas/DistanceText")["active"], !arena);
        if (arena) {
            EXPECT_EQ(Fields(open, "Main Camera", "Camera")["size"], 8.5);
            EXPECT_EQ(Fields(open, "Ball", "Ball")["_ballState"], "Spike");
            // Fixes the whole seconds after the wait of 2 and leaves the hundredths open: 118.00
            // and 118.97 both pass.
            EXPECT_THAT(Text(open, "MainCanvas/SmashTimeRemainingText"), HasSubstr("Smash Time : 118."));
        } else {
            // A fresh record's checkpoint 1 gives the shortest course: two sections, the portal in the second.
            const auto sections = Roots(open, "EndlessSection");
            // An ASSERT, because the next line calls back() on the list, which is undefined for an
            // empty one.
            ASSERT_EQ(sections.size(), 2u);
            const std::string last = (*sections.back())["path"];
            // The portal must stand exactly on the placeholder of the last section in dump order.
            EXPECT_EQ(Object(open, "Portal")["position"], Object(open, last + "/PortalPlaceholder")["position"]);
            EXPECT_EQ(Text(open, "MainCanvas/SceneMessageText"), "Checkpoint 1");
        }
        ExpectLooksAsCheckedIn(picture);
    }
}

TEST_F(ModesRunnerTest, TheSeedGivesOneLayout) {
    // Returns one [path, position] pair for each object, in dump order, after a single frame. The
    // check of the exit code is an EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    auto layout = [this](const char* scene, const char* prefix, int seed) {
        const bool bats = std::string(prefix) == "Bat";
        const std::string script = dir.Write("layout.txt", "frames 1\ndump layout.json\n");
        // A fresh record each time leaves the seed as the only thing that differs between two runs
        // of a scene.
        std::filesystem::remove_all(dir / "data");
        const auto r = Play(script, scene, seed);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        json out = json::array();
        const json dump = Dump("layout.json");
        for (const json* o : bats ? Bats(dump) : Roots(dump, prefix)) out.push_back({(*o)["path"], (*o)["position"]});
        return out;
    };
    const json arena = layout("BatSmashHardScene", "Bat", 1);
    // Rules out that the comparisons below hold merely because both lists are empty.
    EXPECT_EQ(arena.size(), 16u);
    EXPECT_EQ(layout("BatSmashHardScene", "Bat", 1), arena);
    EXPECT_NE(layout("BatSmashHardScene", "Bat", 2), arena);
    const json course = layout("EndlessScene", "EndlessSection", 1);
    EXPECT_EQ(layout("EndlessScene", "EndlessSection", 1), course);
}

// The expected numbers come from the run itself: the first dump gives the bats smashed so far, the
// last gives the final count s, which may only have grown. Text and record must then agree with s.
TEST_F(ModesRunnerTest, TheEasyArenaReplaySmashesBatsAndRunsOutTheClock) {
    const auto r = Play(kSource + "/tests/replays/Arena-Easy.txt", "BatSmashEasyScene");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json smashed = Dump("arena-smashed.json");
    const int bats = smashed["globals"]["SmashTemp"];
    EXPECT_GE(bats, 1);
    EXPECT_EQ(smashed["timeScale"], 1.0);

    const json done = Dump("arena-done.json");
    EXPECT_EQ(done["timeScale"], 0.0);
    const int s = done["globals"]["SmashTemp"];
    EXPECT_GE(s, bats);
    // On a fresh record, s is both the new best and the total. With s = 3 the text reads "New Easy
    // Dir Odedo best: 3" and "Total Smash : 3".
    EXPECT_EQ(Text(done, "MainCanvas/EndGamePanel/Card/MainPanelText"),
              "Dir Odedo Completed!\n\n<color=yellow>New Easy Dir Odedo best: " + std::to_string(s) +
                  "</color>\nTotal Smash : " + std::to_string(s));
    EXPECT_EQ(Text(done, "MainCanvas/SmashTimeRemainingText"), "Smash Time : 0.00");
    EXPECT_EQ(done["scoreRequests"]["Synchronise_BatSmashScore"], true);
    EXPECT_EQ(done["scoreRequests"]["Synchronise_DistanceScore"], false);
    const json& player = done["globals"]["PlayerData"];
    EXPECT_EQ(player["EasySmash"], s);
    EXPECT_EQ(player["Smash"], s);
    // A run in the easy arena must leave the best of the medium one alone.
    EXPECT_EQ(player["MediumSmash"], 0);
    ReadFiles();
    EXPECT_EQ(GameGlobals::PlayerData.EasySmash, s);
    EXPECT_EQ(GameGlobals::PlayerData.Smash, s);
}

TEST_F(ModesRunnerTest, TheShortestCourseReplayReachesThePortalAndBooksItOnce) {
    const auto r = Play(kSource + "/tests/replays/Endless-Shortest.txt", "EndlessScene");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json done = Dump("endless-done.json");
    EXPECT_EQ(done["timeScale"], 0.0);
    const json& player = done["globals"]["PlayerData"];
    // A fresh record starts at checkpoint 1, so one portal makes it 2.
    EXPECT_EQ(player["Checkpoint"], 2);
    const double distance = player["Distance"];
    EXPECT_GT(distance, 40);  // from the spawn spot to the portal of the second section
    EXPECT_EQ(done["globals"]["DistanceTemp"], 0.0);
    EXPECT_EQ(done["scoreRequests"]["Synchronise_DistanceScore"], true);
    EXPECT_THAT(Text(done, "MainCanvas/EndGamePanel/Card/MainPanelText"), HasSubstr("You've reached checkpoint 2"));
    EXPECT_EQ(Text(done, "MainCanvas/EndGamePanel/Card/ButtonPlayAgain/Text"), "Next");
    ReadFiles();
    EXPECT_EQ(GameGlobals::PlayerData.Checkpoint, 2);
    // The dump's value is held as a double and the record is compared as a float, so it is
    // narrowed first.
    EXPECT_FLOAT_EQ(GameGlobals::PlayerData.Distance, static_cast<float>(distance));

    ExpectLooksAsCheckedIn("endless-course.png");

    // A later moment of the same run. The checkpoint is still 2, not 3, and the distance is
    // exactly the same, so the portal was booked once; _runOver shows that the manager still
    // regards the run as ended.
    const json again = Dump("endless-again.json");
    EXPECT_EQ(again["globals"]["PlayerData"]["Checkpoint"], 2);
    EXPECT_EQ(again["globals"]["PlayerData"]["Distance"], distance);
    EXPECT_TRUE(Fields(again, "LevelManager", "MainManager")["_runOver"]);
    ReadFiles();
    EXPECT_EQ(GameGlobals::PlayerData.Checkpoint, 2);
}

}  // namespace
