// fb-content-check on small broken level scenes: each is refused with one line that
// names the file and the object; a level with a dead end is refused with the place; a good
// one passes; bad arguments are usage errors.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/Process.h"

namespace {

using ::testing::HasSubstr;

// Runs the built fb-content-check tool on fixture scenes and judges it only by its exit code and
// its printed output. Check builds the command line and every test goes through it. The expected
// codes separate three results: 0 when the scenes pass, 1 when a scene has a problem, and 2 when
// the arguments themselves are unusable. The tests share no state beyond the fixture folder, so
// they can run in any order.
const std::string kFixtures = std::string(FB_SOURCE_DIR) + "/tests/fixtures/contentcheck/";

// Only the tool's path is quoted here; args goes into the command as it stands. Callers therefore
// quote each path themselves, which also lets them pass several scenes or a bare option.
fbtest::ProcessResult Check(const std::string& args) {
    return fbtest::RunProcess(fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/tools/fb-content-check") + " " + args);
}

TEST(ContentCheck, ASmallLevelThatHasEverythingPasses) {
    const auto r = Check(fbtest::ShellQuote(kFixtures + "Level7.json"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, "1 scene(s) pass the content checks\n");
}

TEST(ContentCheck, EachBrokenSceneIsRefusedByFileAndObject) {
    struct Row {
        const char* file;
        // May leave out the start of the printed line but must reach its end, because the check
        // appends a newline to it.
        const char* line;  // the one refusal (a part of it where it quotes the loader)
    };
    // Each scene carries a single fault, so the summary can be fixed at one problem. The numbers
    // show the rule being tested: with edges from (-6, 3) to (12, -8), a spawn at x = -9 is left
    // of -6 and a portal at x = 13.5 is right of 12.
    const Row rows[] = {
        {"Level8.json", "Level8.json: LevelManager: LevelNumber 3 does not match the scene name Level8"},
        {"Bonus.json", "Bonus.json: LevelManager: LevelNumber 4 in a scene not named Level4"},
        {"Level9.json", "Level9.json: LevelEdgeTopLeft: (12, -8) is not above and left of LevelEdgeBottomRight (-6, 3)"},
        {"Level10.json", "Level10.json: SpawnSpot: (5.5, -2.4) is not over ground: no terrain within 3 units below"},
        {"Level15.json", "Level15.json: SpawnSpot: (-9, -2.4) lies outside the level edges (-6, 3) to (12, -8)"},
        {"Level17.json", "Level17.json: Portal: (13.5, -2) lies outside the level edges (-6, 3) to (12, -8)"},
        {"Level11.json", "Level11.json: Crate: starts inside terrain at (10, -4)"},
        {"Level12.json", "Level12.json: LevelManager: no Portal: the level cannot be completed"},
        {"Level16.json", "Level16.json: Island: terrain from (59.99, -0.01) to (70.01, 0.01) lies outside what the "
                         "level edges let the camera show"},
        {"Level13.json", "/objects/4/components/0/BallSpawnSpot: no object at path '/Start'"},
        {"Level14.json", "/objects/7/template: no template named 'Crat'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const auto r = Check(fbtest::ShellQuote(kFixtures + row.file));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_THAT(r.output, HasSubstr(std::string(row.line) + "\n"));
        // The leading newline makes the summary start a line of its own after other output, and
        // the count of 1 fails the row if one fault is reported twice.
        EXPECT_THAT(r.output, HasSubstr("\n1 problem(s) in 1 scene(s)\n"));
    }
}

// The solver's search from where the ball can get to: here it can neither reach the portal
// nor be lost anywhere, from the start on.
TEST(ContentCheck, ALevelWithADeadEndIsRefusedWithThePlace) {
    const auto r = Check(fbtest::ShellQuote(kFixtures + "Level18.json"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.output, HasSubstr("Level18.json: a dead end: neither the portal nor a loss can be reached from (-6.0, -2.5) "
                                    "after 0 launch(es), 0 coins left\n"));
    const auto quick = Check("--no-dead-ends " + fbtest::ShellQuote(kFixtures + "Level18.json"));
    EXPECT_EQ(quick.exitCode, 0) << quick.output;
}

TEST(ContentCheck, SeveralScenesAreCheckedTogetherAndEveryProblemIsListed) {
    const auto r = Check("--no-dead-ends " + fbtest::ShellQuote(kFixtures + "Level7.json") + " " + fbtest::ShellQuote(kFixtures + "Level8.json") +
                         " " + fbtest::ShellQuote(kFixtures + "Level11.json"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.output, HasSubstr("Level8.json: LevelManager:"));
    EXPECT_THAT(r.output, HasSubstr("Level11.json: Crate:"));
    EXPECT_THAT(r.output, HasSubstr("2 problem(s) in 3 scene(s)\n"));
}

TEST(ContentCheck, AMissingFileOrAnUnknownOptionIsAUsageError) {
    // A path that cannot be found gives 2, not the 1 of a scene that was read and refused.
    EXPECT_EQ(Check(fbtest::ShellQuote(kFixtures + "Level99.json")).exitCode, 2);
    const auto r = Check("--frobnicate");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.output, HasSubstr("usage: fb-content-check"));
}

}  // namespace
