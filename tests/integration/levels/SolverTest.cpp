// fb-solve on the first level: the script it writes carries the replay header and,
// played by the real game binary from a fresh data folder, completes the level; it is
// the same script whatever the number of processes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "game/globals/GameGlobals.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

using game::GameGlobals;
using ::testing::HasSubstr;

// Solves Level1 with fb-solve, then has the game binary play the resulting script and reads the
// saved records to see that the level was really completed. The solver's own claim is thus checked
// against the game: the two jumps it reports must come back as the best jump count. The steps
// depend on each other, since the game needs the script file and the records exist only after the
// game has run. A second test covers bad arguments and levels that cannot be loaded.
TEST(Solver, ItsScriptForLevel1CompletesTheLevelThroughTheGame) {
    fbtest::TempDir dir;
    const std::string script = (dir / "Level1.txt");
    const auto solve = fbtest::RunProcess(fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/tools/fb-solve") +
                                          " Level1 --max-jumps 3 --out " + fbtest::ShellQuote(script));
    ASSERT_EQ(solve.exitCode, 0) << solve.output;
    EXPECT_THAT(solve.output, HasSubstr("Level1: 2 jump(s)"));
    const std::string text = fbtest::TempDir::Read(script);
    EXPECT_THAT(text, HasSubstr("# scene Level1 content fnv1a64 "));
    EXPECT_THAT(text, HasSubstr("# covers scenes/Level1.json "));

    const auto play = fbtest::RunProcess(fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") +
                                         " --headless --seed 1 --size 1280x720 --scene Level1 --data-dir " +
                                         fbtest::ShellQuote(dir / "data") + " --script " + fbtest::ShellQuote(script));
    ASSERT_EQ(play.exitCode, 0) << play.output;
    // Points this process at the folder the game has just written; it has to come before
    // LoadLevelInfo, which reads the records from there.
    GameGlobals::Initialise(dir / "data");
    ASSERT_TRUE(GameGlobals::LoadLevelInfo());
    // Levels is zero-based: index 0 holds Level1 and index 1 holds Level2, which completing Level1
    // must open.
    EXPECT_EQ(GameGlobals::Levels[0].BestJumpsCount, 2);
    EXPECT_TRUE(GameGlobals::Levels[1].IsEnabled);
}

// The tries of a depth are heard in the order of their states whatever runs them, so the
// number of processes changes how fast a script is found, never which.
TEST(Solver, FindsTheSameScriptWithOneProcessAsWithFour) {
    fbtest::TempDir dir;
    std::string scripts[2];
    const char* jobs[2] = {"1", "4"};
    for (int i = 0; i < 2; ++i) {
        const std::string out = dir / ("Level1-" + std::string(jobs[i]) + ".txt");
        const auto solve = fbtest::RunProcess(fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/tools/fb-solve") +
                                              " Level1 --max-jumps 3 --jobs " + jobs[i] + " --out " + fbtest::ShellQuote(out));
        ASSERT_EQ(solve.exitCode, 0) << solve.output;
        scripts[i] = fbtest::TempDir::Read(out);
    }
    // A launch: the finger down on the ball, pulled, lifted.
    EXPECT_THAT(scripts[0], HasSubstr("\ndown 0 "));
    EXPECT_THAT(scripts[0], HasSubstr("\nup 0\n"));
    EXPECT_EQ(scripts[0], scripts[1]);
}

// The suite's findings check: it holds on an unchanged copy of the content and fails, naming
// the script that finds the findings again, once the level's play or its par has changed;
// a level the record lacks fails too.
TEST(Solver, TheFindingsCheckFailsOnAChangedLevelOrParAndNamesTheScript) {
    const std::string tool = fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/tools/fb-solve");
    fbtest::TempDir dir;
    std::filesystem::copy(FB_CONTENT_DIR, dir / "content", std::filesystem::copy_options::recursive);
    const std::string check = tool + " Level1 --check --content " + fbtest::ShellQuote(dir / "content");
    const auto same = fbtest::RunProcess(check);
    ASSERT_EQ(same.exitCode, 0) << same.output;
    EXPECT_THAT(same.output, HasSubstr("\"level\":\"Level1\""));

    const std::string scene = dir / "content/scenes/Level1.json";
    const std::string original = fbtest::TempDir::Read(scene);
    nlohmann::ordered_json level = nlohmann::ordered_json::parse(original);
    for (auto& object : level["objects"]) {
        if (object.value("template", "") == "Portal") object["position"][0] = object["position"][0].get<double>() + 1.0;
    }
    dir.Write("content/scenes/Level1.json", level.dump(1));
    const auto moved = fbtest::RunProcess(check);
    EXPECT_EQ(moved.exitCode, 1);
    EXPECT_THAT(moved.output, HasSubstr("Level1: its play content has changed since"));
    EXPECT_THAT(moved.output, HasSubstr("tools/solver/solve-levels Level1"));

    // The par is no play: another par leaves the content as recorded, but not the par.
    level = nlohmann::ordered_json::parse(original);
    for (auto& object : level["objects"]) {
        if (!object.contains("components")) continue;
        for (auto& c : object["components"]) {
            if (c.value("type", "") == "NumberedLevelMode") c["Par"] = c["Par"].get<int>() + 1;
        }
    }
    dir.Write("content/scenes/Level1.json", level.dump(1));
    const auto par = fbtest::RunProcess(check);
    EXPECT_EQ(par.exitCode, 1);
    EXPECT_THAT(par.output, HasSubstr("Level1: its Par is "));
    EXPECT_THAT(par.output, HasSubstr("tools/solver/solve-levels Level1"));

    const std::string record = dir.Write("findings.json", "{\"levels\": []}");
    const auto missing = fbtest::RunProcess(check + " --record " + fbtest::ShellQuote(record));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_THAT(missing.output, HasSubstr("Level1: not in "));
}

TEST(Solver, AnUnknownLevelOrNoLevelIsRefused) {
    const std::string tool = fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/tools/fb-solve");
    EXPECT_EQ(fbtest::RunProcess(tool).exitCode, 2);
    // Zero jobs is refused as a usage error even though the level name is good.
    EXPECT_EQ(fbtest::RunProcess(tool + " Level1 --jobs 0").exitCode, 2);
    const auto r = fbtest::RunProcess(tool + " Level99");
    // The arguments are well formed here, so the code is 1 for a scene that fails to load, not the
    // 2 of a usage error.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.output, HasSubstr("Level99: the scene does not load"));
    // Another content folder is the one searched: one without the level refuses it.
    fbtest::TempDir empty;
    const auto other = fbtest::RunProcess(tool + " Level1 --content " + fbtest::ShellQuote(empty.Path()));
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_THAT(other.output, HasSubstr("Level1: the scene does not load"));
}

}  // namespace
