// fb-solve on the first level: the script it writes carries the replay header and,
// played by the real game binary from a fresh data folder, completes the level; it is
// the same script whatever the number of processes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "game/globals/GameGlobals.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

using game::GameGlobals;
using ::testing::HasSubstr;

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
    GameGlobals::Initialise(dir / "data");
    ASSERT_TRUE(GameGlobals::LoadLevelInfo());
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
    EXPECT_THAT(scripts[0], HasSubstr("drag "));
    EXPECT_EQ(scripts[0], scripts[1]);
}

TEST(Solver, AnUnknownLevelOrNoLevelIsRefused) {
    const std::string tool = fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/tools/fb-solve");
    EXPECT_EQ(fbtest::RunProcess(tool).exitCode, 2);
    EXPECT_EQ(fbtest::RunProcess(tool + " Level1 --jobs 0").exitCode, 2);
    const auto r = fbtest::RunProcess(tool + " Level99");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.output, HasSubstr("Level99: the scene does not load"));
    // Another content folder is the one searched: one without the level refuses it.
    fbtest::TempDir empty;
    const auto other = fbtest::RunProcess(tool + " Level1 --content " + fbtest::ShellQuote(empty.Path()));
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_THAT(other.output, HasSubstr("Level1: the scene does not load"));
}

}  // namespace
