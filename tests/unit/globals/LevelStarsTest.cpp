// The stars of a numbered level: the rule from jumps and par, what a record has earned (kept
// through a stricter par, read from files written before stars), how a booking stores them,
// and the par as the level's scene file gives it.

#include <gtest/gtest.h>

#include <filesystem>

#include "game/globals/GameGlobals.h"
#include "game/globals/LevelPars.h"
#include "game/globals/LevelStars.h"
#include "game/globals/RunBooking.h"
#include "platform/base/Log.h"
#include "tests/support/QuietLogTest.h"
#include "tests/unit/globals/TempFolder.h"

namespace {

using game::GameGlobals;
using game::LevelInfo;
namespace LevelStars = game::LevelStars;

TEST(LevelStarsRule, ThreeAtParOrBetterTwoOneOverOneForAnyOtherCompletion) {
    // Zero or fewer jumps means not completed, whatever the par, and a par of zero or less means
    // none is set. The last row guards the limit: working out par + 1 for the "one over" test
    // would overflow int there.
    const struct {
        int jumps, par, stars;
    } cases[] = {
        {0, 3, 0},   // not completed
        {-2, 3, 0},
        {1, 3, 3},   // under par
        {3, 3, 3},   // at par
        {4, 3, 2},   // one over
        {5, 3, 1},
        {40, 3, 1},
        {1, 1, 3},
        {2, 1, 2},
        {4, 0, 1},   // no par: any completion is one star
        {1, -1, 1},
        {2147483647, 2147483647, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LevelStars::ForJumps(c.jumps, c.par), c.stars) << c.jumps << " jumps, par " << c.par;
    }
    // The ceiling agrees with the rule above: three stars are reachable with a par, and one
    // without.
    EXPECT_EQ(LevelStars::MostFor(3), 3);
    EXPECT_EQ(LevelStars::MostFor(0), 1);
}

TEST(LevelStarsRule, ARecordKeepsTheMostItEarnedAndAnOldFilesOneReadsAsItsBest) {
    // In each record the second value is the stored stars and the fourth the best jump count. The
    // better of the stored stars and what the jumps earn at today's par counts, up to three: 4
    // jumps at par 3 lift a stored 1 to 2, while 4 jumps at par 2 earn only 1 and the stored 3
    // stands. With no jumps the stored stars are ignored.
    const struct {
        const char* what;
        LevelInfo record;
        int par, earned;
    } cases[] = {
        {"never completed", {1, 1, true, 0}, 3, 0},
        {"never completed, stars made up", {1, 3, true, 0}, 3, 0},
        {"written before stars, at par", {1, 1, true, 3}, 3, 3},
        {"written before stars, one over", {1, 1, true, 4}, 3, 2},
        {"a stricter par keeps what was earned", {1, 3, true, 4}, 2, 3},
        {"no par", {1, 1, true, 9}, 0, 1},
        {"stars out of range", {1, 9, true, 9}, 3, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(LevelStars::Earned(c.record, c.par), c.earned) << c.what;
}

class LevelStarsBooking : public fbtest::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        // Levels is static, so the table is built anew for each test, after Initialise has been
        // given this test's own folder.
        GameGlobals::Initialise(folder.Path());
        GameGlobals::BuildLevelsInfo();
    }
    fbtest::TempFolder folder;
};

TEST_F(LevelStarsBooking, ACompletionStoresTheStarsOfTheBestAndAWorseRunTakesNone) {
    // The arguments are level number, completed, jumps and par. Level numbers start at 1 and
    // Levels at 0, so level 4 is Levels[3]. Five jumps at par 3 is two over, hence one star.
    game::RunBooking::BookLevel(4, true, 5, 3);
    EXPECT_EQ(GameGlobals::Levels[3].Stars, 1);
    game::RunBooking::BookLevel(4, true, 3, 3);
    EXPECT_EQ(GameGlobals::Levels[3].Stars, 3);
    // Nine jumps would earn one star alone, but neither the stars nor the best count may get
    // worse.
    game::RunBooking::BookLevel(4, true, 9, 3);
    EXPECT_EQ(GameGlobals::Levels[3].Stars, 3);
    EXPECT_EQ(GameGlobals::Levels[3].BestJumpsCount, 3);
    // A failure books no stars, and the file holds what memory holds.
    game::RunBooking::BookLevel(5, false, 1, 3);
    // One jump at par 3 would be worth three stars if completed. The 1 here is what an unplayed
    // level holds, not something earned.
    EXPECT_EQ(GameGlobals::Levels[4].Stars, 1);
    // Loading again makes the checks below look at what was saved rather than what the bookings
    // left in memory.
    ASSERT_TRUE(GameGlobals::LoadLevelInfo());
    EXPECT_EQ(GameGlobals::Levels[3].Stars, 3);
    EXPECT_EQ(GameGlobals::Levels[4].Stars, 1);
}

class LevelParsTest : public fbtest::QuietLogTest {
protected:
    // Can be called again for the same level, which the test uses to change a file after its par
    // was read; create_directories accepts a folder that already exists.
    void Scene(int n, const std::string& text) {
        std::filesystem::create_directories(folder.File("scenes"));
        fbtest::WriteBytes(folder.File("scenes/Level" + std::to_string(n) + ".json"), text);
    }
    fbtest::TempFolder folder;
};

TEST_F(LevelParsTest, TheParIsTheLevelsModeFieldInItsSceneFile) {
    // The mode is neither the first object nor the first component here, so it has to be found by
    // its type and not by its place.
    Scene(1, R"({"objects": [{"name": "Camera"},
        {"template": "LevelManager", "components": [{"type": "MainManager", "LevelNumber": 1},
                                                     {"type": "NumberedLevelMode", "Par": 4}]}]})");
    Scene(2, R"({"objects": [{"name": "Holder", "children": [
        {"name": "Manager", "components": [{"type": "NumberedLevelMode", "Par": 2}]}]}]})");
    Scene(3, R"({"objects": [{"template": "LevelManager", "components": [{"type": "MainManager"}]}]})");
    Scene(4, R"({"objects": [{"components": [{"type": "NumberedLevelMode", "Par": "three"}]}]})");
    Scene(5, R"({"objects": [ broken)");
    const std::string content = folder.Path();
    EXPECT_EQ(game::LevelPars::Of(content, 1), 4);
    EXPECT_EQ(game::LevelPars::Of(content, 2), 2) << "on a child object";
    EXPECT_EQ(game::LevelPars::Of(content, 3), 0) << "no par set";
    EXPECT_EQ(game::LevelPars::Of(content, 4), 0) << "not a number";
    EXPECT_EQ(game::LevelPars::Of(content, 6), 0) << "no such level";
    // A missing par, a par of the wrong type and a missing file all give 0 silently. Level 5 is
    // asked only after this check, so the single line counted next must come from its parse
    // failure.
    EXPECT_TRUE(fb::Log::TakeCaptured().empty());
    EXPECT_EQ(game::LevelPars::Of(content, 5), 0) << "a file that does not parse";
    EXPECT_EQ(fb::Log::TakeCaptured().size(), 1u);
    // Read once: the file can change under a running game without the par changing.
    Scene(1, R"({"objects": []})");
    // The rewritten file has no objects, so reading it again would give 0 instead of 4.
    EXPECT_EQ(game::LevelPars::Of(content, 1), 4);
    // The failure is remembered too; a second parse would log a second line.
    EXPECT_EQ(game::LevelPars::Of(content, 5), 0);
    EXPECT_TRUE(fb::Log::TakeCaptured().empty()) << "said once";
}

}  // namespace
