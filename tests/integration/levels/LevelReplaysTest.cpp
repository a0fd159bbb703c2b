// Every level's replay (tests/replays/LevelN.txt) through the real game binary, each
// from a fresh data folder: the records must say the level was completed and the next
// one is open. A change to a level that breaks its replay fails here with the scene's
// name.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "game/globals/GameGlobals.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

using game::GameGlobals;

const std::string kReplays = std::string(FB_SOURCE_DIR) + "/tests/replays";

std::vector<int> ReplayedLevels() {
    std::vector<int> levels;
    const std::regex name("Level([0-9]+)\\.txt");
    for (const auto& e : std::filesystem::directory_iterator(kReplays)) {
        std::smatch m;
        const std::string file = e.path().filename().string();
        if (std::regex_match(file, m, name)) levels.push_back(std::stoi(m[1].str()));
    }
    std::sort(levels.begin(), levels.end());
    return levels;
}

TEST(LevelReplays, EveryLevelsReplayCompletesItAndOpensTheNext) {
    const std::vector<int> levels = ReplayedLevels();
    ASSERT_GE(levels.size(), 3u);
    for (int n : levels) {
        const std::string scene = "Level" + std::to_string(n);
        SCOPED_TRACE(scene);
        fbtest::TempDir dir;
        const auto r = fbtest::RunProcess(
            "cd " + fbtest::ShellQuote(dir.Path()) + " && " + fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") +
            " --headless --seed 1 --size 1280x720 --scene " + scene + " --data-dir " + fbtest::ShellQuote(dir / "data") +
            " --script " + fbtest::ShellQuote(kReplays + "/" + scene + ".txt"));
        ASSERT_EQ(r.exitCode, 0) << scene << ": " << r.output;
        GameGlobals::Initialise(dir / "data");
        ASSERT_TRUE(GameGlobals::LoadLevelInfo()) << scene << ": no level records were saved";
        EXPECT_GT(GameGlobals::Levels[n - 1].BestJumpsCount, 0) << scene << " was not completed by its replay";
        if (n < GameGlobals::MAX_LEVEL) {
            EXPECT_TRUE(GameGlobals::Levels[n].IsEnabled) << scene << ": the next level is not open";
        }
    }
}

}  // namespace
