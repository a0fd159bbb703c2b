// Each numbered level, by name: its replay (tests/replays/LevelN.txt) through the real
// game binary from a fresh data folder must complete it and open the next one; and the
// solver's findings record (tests/levels/findings.json) must still hold for its content:
// its par is the fewest jumps the solver finds at a quick player's pace, and with its idea
// made inert the solver finds no route as short. A level changed since its findings were
// made fails here naming the script that finds them again.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/globals/GameGlobals.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

using game::GameGlobals;
using nlohmann::json;
using ::testing::IsEmpty;

const std::string kReplays = std::string(FB_SOURCE_DIR) + "/tests/replays";
const std::string kSolve = fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/tools/fb-solve");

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

TEST(LevelReplays, EveryNumberedLevelHasItsReplay) {
    const std::vector<int> levels = ReplayedLevels();
    ASSERT_GE(levels.size(), 3u);
    std::vector<int> all(GameGlobals::MAX_LEVEL);
    for (int n = 1; n <= GameGlobals::MAX_LEVEL; ++n) all[static_cast<size_t>(n - 1)] = n;
    EXPECT_EQ(levels, all);
}

class EachLevel : public ::testing::TestWithParam<int> {
protected:
    std::string Scene() const { return "Level" + std::to_string(GetParam()); }
};

TEST_P(EachLevel, ItsReplayCompletesItAndOpensTheNext) {
    const int n = GetParam();
    const std::string scene = Scene();
    fbtest::TempDir dir;
    const auto r = fbtest::RunProcess(
        "cd " + fbtest::ShellQuote(dir.Path()) + " && " + fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") +
        " --headless --seed 1 --size 1280x720 --scene " + scene + " --data-dir " + fbtest::ShellQuote(dir / "data") +
        " --script " + fbtest::ShellQuote(kReplays + "/" + scene + ".txt"));
    ASSERT_EQ(r.exitCode, 0) << scene << ": " << r.output;
    GameGlobals::Initialise(dir / "data");
    ASSERT_TRUE(GameGlobals::LoadLevelInfo()) << scene << ": no level records were saved";
    EXPECT_GT(GameGlobals::Levels[static_cast<size_t>(n - 1)].BestJumpsCount, 0) << scene << " was not completed by its replay";
    if (n < GameGlobals::MAX_LEVEL) {
        EXPECT_TRUE(GameGlobals::Levels[static_cast<size_t>(n)].IsEnabled) << scene << ": the next level is not open";
    }
}

// fb-solve --check fails, naming tools/solver/solve-levels, when the level's play content
// differs from the record's or its Par from the record's fewest at human pace.
TEST_P(EachLevel, ItsFindingsHoldItsParIsTheFewestAndItNeedsItsIdea) {
    const std::string scene = Scene();
    const auto r = fbtest::RunProcess(kSolve + " " + scene + " --check");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json f = json::parse(r.output);
    const int par = f.at("par").get<int>();
    EXPECT_GE(par, 2) << scene << " falls in one jump at a quick player's pace";
    const int tight = f.at("tight").get<int>();
    EXPECT_GE(tight, 1);
    EXPECT_LE(tight, par) << "frame-tight play can always go as slowly as a quick player";
    EXPECT_TRUE(f.at("ideaNeeded").get<bool>())
        << scene << ": with " << f.at("carriers").dump() << " inert and " << f.at("unaffordable").dump()
        << " never bought, the solver still finds " << f.at("withoutIdea") << " jump(s), par " << par;
    EXPECT_THAT(f.at("stuck").get<std::vector<std::string>>(), IsEmpty()) << scene << " has dead ends";
    EXPECT_GE(f.at("window").get<int>(), 1) << scene << ": no drag around its solution completes it";
}

// The record's idea check found again for one level that searches fast (Level17: its
// Fire ball never bought), so the record is seen to say what the solver finds.
TEST(LevelFindings, TheIdeaCheckOfLevel17HoldsWhenSearchedAgain) {
    const auto r = fbtest::RunProcess(kSolve + " Level17 --check");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json f = json::parse(r.output);
    std::string without;
    for (const auto& name : f.at("carriers")) without += " --inert " + fbtest::ShellQuote(name.get<std::string>());
    for (const auto& name : f.at("unaffordable")) without += " --without " + name.get<std::string>();
    ASSERT_FALSE(without.empty());
    const std::string par = std::to_string(f.at("par").get<int>());
    const auto search = fbtest::RunProcess(kSolve + " Level17 --max-jumps " + par + without);
    EXPECT_EQ(search.exitCode, 1) << search.output;
    EXPECT_THAT(search.output, ::testing::HasSubstr("Level17: no solution within " + par + " jumps at human pace"));
}

INSTANTIATE_TEST_SUITE_P(Levels, EachLevel, ::testing::Range(1, GameGlobals::MAX_LEVEL + 1),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

}  // namespace
