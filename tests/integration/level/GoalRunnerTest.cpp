// Par, stars and the goal in view through the real game binary, on a copy of the content
// whose levels carry the pars a test sets: the stars a completion earns against its par, the
// level list's tiles and total from the saved bests, the opening tour (only with --intro in a
// scripted run) and what skips it, the restart button, and the pictures in docs/screenshots/goal
// (FB_UPDATE_SCREENSHOTS=1 takes new ones).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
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

const std::string kSource = FB_SOURCE_DIR;
const char* const kGold = "<color=#ffc933>";

class GoalRunnerTest : public ::testing::Test {
protected:
    // The game's content with these pars on its levels (the level manager's NumberedLevelMode).
    void ContentWithPars(const std::map<int, int>& pars) {
        fs::copy(kSource + "/content", dir / "content", fs::copy_options::recursive);
        for (const auto& [level, par] : pars) {
            const std::string file = dir / ("content/scenes/Level" + std::to_string(level) + ".json");
            json scene = json::parse(fbtest::TempDir::Read(file));
            for (json& object : scene["objects"]) {
                if (object.value("template", "") != "LevelManager") continue;
                json& components = object["components"];
                json mode = {{"type", "NumberedLevelMode"}, {"Par", par}};
                bool replaced = false;
                for (json& c : components) {
                    if (c["type"] == "NumberedLevelMode") c = mode, replaced = true;
                }
                if (!replaced) components.push_back(mode);
            }
            dir.Write("content/scenes/Level" + std::to_string(level) + ".json", scene.dump(1));
        }
    }
    // Saved records in which levels 1 to `unlocked` are open, with these bests.
    void Records(int unlocked, const std::map<int, int>& bests) {
        fs::create_directories(dir / "data");
        GameGlobals::Initialise(dir / "data");
        GameGlobals::BuildLevelsInfo();
        for (int n = 1; n <= unlocked; ++n) GameGlobals::Levels[static_cast<size_t>(n - 1)].IsEnabled = true;
        for (const auto& [level, best] : bests) GameGlobals::Levels[static_cast<size_t>(level - 1)].BestJumpsCount = best;
        ASSERT_TRUE(GameGlobals::SaveLevelInfo());
    }
    fbtest::ProcessResult Play(const std::string& scene, const std::string& script, const std::string& extra = "") {
        return fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && " +
                                  fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") +
                                  " --headless --seed 1 --size 1280x720 --data-dir data --content content --scene " +
                                  scene + " " + extra + " --script " + fbtest::ShellQuote(dir.Write("run.txt", script)));
    }
    json Dump(const std::string& name) { return json::parse(fbtest::TempDir::Read(dir / name)); }
    void ExpectLooksAsCheckedIn(const std::string& picture) {
        EXPECT_TRUE(fbtest::LooksAsCheckedIn(dir / picture, kSource + "/docs/screenshots/goal/" + picture,
                                             fs::path(FB_BINARY_DIR) / "goal-screenshots"));
    }
    static std::string Text(const json& dump, const std::string& path) {
        return fbtest::DumpFields(dump, path, "UiText")["text"];
    }
    static std::string TextOf(const json& object) {
        for (const auto& c : object["components"]) {
            if (c["type"] == "UiText") return c["fields"]["text"];
        }
        return "";
    }
    static float CameraX(const json& dump) { return fbtest::DumpObject(dump, "Main Camera")["position"][0]; }

    fbtest::TempDir dir;
};

// The Level1 replay (two jumps), with a picture when the panel opens.
std::string Level1Completed() {
    std::string script = fbtest::TempDir::Read(kSource + "/tests/replays/Level1.txt");
    const std::string done = "dump level1-completed.json\n";
    return script.insert(script.find(done) + done.size(), "screenshot end.png\n");
}

TEST_F(GoalRunnerTest, ACompletionEarnsStarsByItsJumpsAgainstThePar) {
    const struct {
        int par;
        int stars;  // Level1's replay takes two jumps
        const char* picture;
    } cases[] = {
        {2, 3, "level-end-stars.png"},  // at par: three, and the flourish of a new best
        {5, 3, nullptr},
        {1, 2, nullptr},
        {0, 1, nullptr},                // no par: one for any completion
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("par " + std::to_string(c.par));
        fs::remove_all(dir / "content");
        fs::remove_all(dir / "data");
        ContentWithPars({{1, c.par}});
        const auto r = Play("Level1", Level1Completed());
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const json done = Dump("level1-completed.json");
        EXPECT_EQ(done["globals"]["Levels"][0]["Stars"], c.stars);
        // Jumps, Best, Par, Stars, Coins: the tiles share their names, so the dump's order tells them apart.
        const std::string tile = "MainCanvas/EndGamePanel/Card/Figures/EndGameFigure";
        std::vector<std::string> labels, values;
        for (const auto& o : done["objects"]) {
            if (o["path"] == tile + "/Label") labels.push_back(TextOf(o));
            if (o["path"] == tile + "/Value") values.push_back(TextOf(o));
        }
        EXPECT_THAT(labels, ::testing::ElementsAre("Jumps", "Best", "Par", "Stars", "Coins"));
        ASSERT_EQ(values.size(), 5u);
        EXPECT_EQ(values[2], c.par > 0 ? std::to_string(c.par) : "-");
        // The earned stars gold, first.
        const std::string& stars = values[3];
        ASSERT_EQ(stars.rfind(kGold, 0), 0u) << stars;
        const std::string lit = stars.substr(0, stars.find("</color>"));
        size_t gold = 0;
        for (size_t at = lit.find("\u2605"); at != std::string::npos; at = lit.find("\u2605", at + 1)) ++gold;
        EXPECT_EQ(gold, static_cast<size_t>(c.stars)) << stars;
        if (c.picture) {
            std::filesystem::copy_file(dir / "end.png", dir / c.picture, fs::copy_options::overwrite_existing);
            ExpectLooksAsCheckedIn(c.picture);
        }
    }
}

TEST_F(GoalRunnerTest, TheLevelListShowsEachLevelsStarsBestAndParAndTheirTotal) {
    // Six levels with a par, the others none (0), whatever the shipped levels carry.
    std::map<int, int> pars = {{1, 2}, {2, 3}, {3, 3}, {4, 3}, {5, 4}, {6, 3}};
    for (int n = 7; n <= GameGlobals::MAX_LEVEL; ++n) pars[n] = 0;
    ContentWithPars(pars);
    // A file as the game wrote it before there were stars: every record holds 1.
    Records(6, {{1, 2}, {2, 4}, {3, 7}, {4, 3}});
    const auto r = Play("LevelsScene", "wait 1\ndump levels.json\nscreenshot levels-stars.png\n");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json levels = Dump("levels.json");
    const struct {
        int level;
        const char* best;
        int lit;  // of 3
    } cases[] = {
        {1, "Best 2 \u00b7 Par 2", 3}, {2, "Best 4 \u00b7 Par 3", 2}, {3, "Best 7 \u00b7 Par 3", 1},
        {4, "Best 3 \u00b7 Par 3", 3}, {5, "Par 4", 0},                {6, "Par 3", 0},
    };
    for (const auto& c : cases) {
        const std::string tile = "Level" + std::to_string(c.level);
        EXPECT_EQ(fbtest::DumpFields(levels, tile + "/Best", "TextRenderer")["text"], c.best) << tile;
        for (int k = 1; k <= 3; ++k) {
            const json& color = fbtest::DumpFields(levels, tile + "/Stars/Star" + std::to_string(k), "SpriteRenderer")["color"];
            EXPECT_EQ(color[3] == 1.0, k <= c.lit) << tile << " star " << k;
        }
        EXPECT_FALSE(fbtest::DumpObject(levels, tile + "/Lock")["active"]) << tile;
    }
    for (const char* locked : {"Level7", "Level12", "Level20"}) {
        EXPECT_TRUE(fbtest::DumpObject(levels, std::string(locked) + "/Lock")["active"]) << locked;
        EXPECT_FALSE(fbtest::DumpObject(levels, std::string(locked) + "/Stars")["active"]) << locked;
    }
    // 9 stars; the six levels with a par give up to 3 each, the fourteen without one 1 each.
    EXPECT_EQ(Text(levels, "StarTotal/Badge/Text"), "\u2605 9 / 32");
    ExpectLooksAsCheckedIn("levels-stars.png");
}

TEST_F(GoalRunnerTest, WithIntroALevelOpensOnItsPortalAndATapOrAKeySkipsToTheBall) {
    ContentWithPars({});
    const std::string tour = "frames 1\ndump first.json\nwait 0.5\ndump holding.json\nwait 0.8\ndump travelling.json\n"
                             "screenshot travelling.png\nwait 1\ndump home.json\n";
    auto r = Play("Level4", tour, "--intro");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const float ball = fbtest::DumpObject(Dump("home.json"), "Ball")["position"][0];
    const float portal = CameraX(Dump("first.json"));
    EXPECT_GT(portal, ball + 15) << "the first frame shows the portal, far from the ball";
    EXPECT_FLOAT_EQ(CameraX(Dump("holding.json")), portal);
    EXPECT_LT(CameraX(Dump("travelling.json")), portal - 1);
    EXPECT_GT(CameraX(Dump("travelling.json")), ball + 1);
    EXPECT_NEAR(CameraX(Dump("home.json")), ball, 0.1f);
    // Travelling back, the portal has left the screen: the arrow points to it.
    EXPECT_TRUE(fbtest::DumpObject(Dump("travelling.json"), "LevelManager/PortalArrow/Arrow")["active"]);
    fs::copy_file(dir / "travelling.png", dir / "portal-arrow.png", fs::copy_options::overwrite_existing);
    ExpectLooksAsCheckedIn("portal-arrow.png");

    for (const std::string skip : {"tap 300 500\n", "key space\n", "key escape\n"}) {
        SCOPED_TRACE(skip);
        r = Play("Level4", "wait 0.3\n" + skip + "frames 1\ndump skipped.json\n", "--intro");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const json skipped = Dump("skipped.json");
        EXPECT_NEAR(CameraX(skipped), ball, 0.1f) << "straight back on the ball";
        EXPECT_FALSE(fbtest::DumpObject(skipped, "MainCanvas/OKCancelPanel")["active"]) << "the key only skipped";
        EXPECT_EQ(skipped["timeScale"], 1.0);
    }

    // A script without --intro sees the level from the ball, as every replay does.
    r = Play("Level4", "frames 1\ndump first.json\n");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(fbtest::DumpFields(Dump("first.json"), "LevelManager", "LevelIntro")["_running"]);
    EXPECT_LT(CameraX(Dump("first.json")), portal - 10) << "nowhere near the portal";
}

TEST_F(GoalRunnerTest, TheRestartButtonPlaysTheLevelAgain) {
    ContentWithPars({});
    const auto r = Play("Level1", "wait 1.5\ndrag 629 353 437 219 0.4\nwait 1\nclick RestartButton\nframes 2\n"
                                  "dump loading.json\nwait 3\ndump again.json\n");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json loading = Dump("loading.json");
    EXPECT_EQ(loading["scene"], "LoadingScene");
    EXPECT_EQ(loading["globals"]["SceneToLoad"], "Level1");
    const json again = Dump("again.json");
    EXPECT_EQ(again["scene"], "Level1");
    EXPECT_EQ(fbtest::DumpFields(again, "LevelManager", "MainManager")["_jumpsCount"], 0);
}

}  // namespace
