// What the modes do with scenes that lack parts or have odd values, the one place
// where the rules of a new best live, and the labels under a paused panel.

#include <limits>

#include "game/globals/GameGlobals.h"
#include "game/globals/RunBooking.h"
#include "game/level/NumberedLevelMode.h"
#include "game/scores/SocialManagerFlags.h"
#include "platform/camera/Camera.h"
#include "platform/ui/Button.h"
#include "tests/unit/level/LevelTestSupport.h"

namespace leveltest {
namespace {

using game::GameGlobals;
using State = game::Ball::BallStateTypes;
using ::testing::HasSubstr;

// Checks how each mode copes with missing or odd scene data, and how results are booked. The scene
// tests start a level with chosen manager flags and objects, end the run by damage, clock or
// portal, then read the panel, the global player data and the scene that Again asks for. The last
// three tests skip the scene and call the booking rules and the difficulty table directly. Player
// data is global, so tests set the values they compare against first. The helper here takes the
// difficulty as JSON, so that a test can pass a number outside the table.
json ArenaOf(json difficulty, float duration) {
    return json::array({{{"name", "BatSmashManager"},
                         {"components", json::array({{{"type", "BatSmashManager"},
                                                      {"Difficulty", difficulty},
                                                      {"Duration", duration}}})}}});
}

TEST_F(LevelTest, AnArenaSceneWithoutItsArenaHasNoClockAndReplaysItself) {
    SceneOptions options;
    options.manager = {{"IsBatSmash", true}, {"PlayerLives", 1}};
    Start(options);
    // With no arena object the camera keeps the size of 5 from the scene options, where an arena
    // scene would change it.
    EXPECT_EQ(MainCamera().size, 5.0f);
    EXPECT_EQ(TheBall().BallState(), State::Normal);
    UntilBallShown();
    Run(3);
    EXPECT_FALSE(Panel()->Object().ActiveSelf()) << "no clock to run out";
    // With one life, this damage ends the run, the way out left when there is no clock. The panel
    // follows two seconds later, hence the 2.1 s.
    TheBall().DamageBall();
    Run(2.1f);
    ASSERT_EQ(engine->TimeScale(), 0.0f);
    FindChildButton("Again").Click();
    EXPECT_EQ(GameGlobals::SceneToLoad.value_or(""), "Lab");
}

TEST_F(LevelTest, ADifficultyOutsideTheTableKeepsNoBestAndReplaysItself) {
    // Each best starts at 1 so that the two kills below would beat it. A wrongly chosen difficulty
    // would then show up as a changed best.
    GameGlobals::PlayerData.EasySmash = 1;
    GameGlobals::PlayerData.MediumSmash = 1;
    GameGlobals::PlayerData.HardSmash = 1;
    GameGlobals::PlayerData.Smash = 5;
    SceneOptions options;
    options.manager = {{"IsBatSmash", true}};
    // Difficulty 7 has no row in the table; the duration of 1 s lets the 1.2 s run below reach the
    // end of the clock.
    options.objects = ArenaOf(7, 1);
    Start(options);
    EXPECT_EQ(MainCamera().size, 8.5f) << "the arena is still set up";
    UntilBallShown();
    RemoveFiles();
    MonsterKill();
    MonsterKill();
    Run(1.2f);
    ASSERT_EQ(engine->TimeScale(), 0.0f);
    // With no row there is no stored best to show, so the panel reads 0. The total still grows
    // from 5 to 7 by the two kills.
    EXPECT_EQ(PanelText(), "Dir Odedo Completed!\n\nDir Odedo best: 0\nBats Smashed : 2\nTotal Smash : 7");
    EXPECT_EQ(GameGlobals::PlayerData.EasySmash, 1);
    EXPECT_EQ(GameGlobals::PlayerData.MediumSmash, 1);
    EXPECT_EQ(GameGlobals::PlayerData.HardSmash, 1);
    EXPECT_EQ(GameGlobals::PlayerData.Smash, 7);
    // The total is saved and flagged for synchronising even though no best was changed.
    EXPECT_TRUE(FileExists("Pi.dat"));
    EXPECT_TRUE(game::SocialManagerFlags::Synchronise_BatSmashScore);
    FindChildButton("Again").Click();
    EXPECT_EQ(GameGlobals::SceneToLoad.value_or(""), "Lab");
}

TEST_F(LevelTest, ThePowerUpTimeIsCurrentUnderThePanel) {
    SceneOptions options;
    options.manager = {{"LevelNumber", 3}};
    Start(options);
    UntilBallShown();
    TheBall().ActivateStateFireball();
    Run(0.5f);
    Portal();
    ASSERT_EQ(engine->TimeScale(), 0.0f);
    // Bought again while the panel is up (the panel's own buttons could sell it): the label follows at once.
    TheBall().ActivateStateFireball();
    // Game time is stopped by the panel, yet a frame still refreshes the label.
    Frames(1);
    char expected[32];
    // The expected text is built from the ball's own remaining time, in the label's two-decimal
    // format, so the comparison rests on no fixed duration.
    std::snprintf(expected, sizeof expected, "Time : %.2f", static_cast<double>(TheBall().ReminingTime()));
    EXPECT_EQ(LabelText("TimeRemainingText"), expected);
    EXPECT_GT(TheBall().ReminingTime(), 15.0f);
}

TEST_F(LevelTest, TheModeIsChosenOnceAtSetUp) {
    SceneOptions options;
    options.manager = {{"LevelNumber", 3}};
    Start(options);
    UntilBallShown();
    // Set after the start, when the mode has already been chosen. If the flag were read again at
    // the portal, the run would be booked as endless and no level best would appear.
    Manager().IsEndless = true;  // flags changed later change nothing
    Fire();
    Portal();
    EXPECT_THAT(PanelText(), HasSubstr("New level best : 1 jumps"));
    // Levels counts from 0, so level 3 is stored at index 2.
    EXPECT_EQ(GameGlobals::Levels[2].BestJumpsCount, 1);
    EXPECT_EQ(GameGlobals::PlayerData.Checkpoint, 1);
}


TEST_F(LevelTest, ALevelsParComesFromTheModeTheSceneCarries) {
    SceneOptions options;
    options.manager = {{"LevelNumber", 3}};
    options.managerComponents = json::array({{{"type", "NumberedLevelMode"}, {"Par", 4}}});
    Start(options);
    const auto modes = Manager().Object().GetComponents<game::NumberedLevelMode>();
    ASSERT_EQ(modes.size(), 1u) << "the scene's mode is the one in use, not a second one";
    // The manager must adopt the component it finds on its own object. If it added another, the
    // Par set in the scene would be ignored.
    EXPECT_EQ(Manager().Mode(), modes[0]);
    EXPECT_EQ(modes[0]->Par, 4);

    SceneOptions plain;
    plain.manager = {{"LevelNumber", 3}};
    Start(plain);
    // Here the scene brings no mode, so the manager has to supply one. The cast also proves that
    // it is of the numbered kind.
    const auto* mode = dynamic_cast<const game::NumberedLevelMode*>(Manager().Mode());
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->Par, 0) << "no par without one in the scene";
}
TEST_F(LevelTest, BookedTotalsStopAtTheLargestCount) {
    constexpr int kMax = std::numeric_limits<int>::max();
    // Two below the limit, so adding 5 would overflow a signed int; the total must stop at the
    // limit instead. Checkpoint already stands there and must stay when an endless run is booked.
    GameGlobals::PlayerData.Smash = kMax - 2;
    GameGlobals::PlayerData.Checkpoint = kMax;
    game::RunBooking::BookArena(game::FindArenaDifficulty(GameGlobals::BatSmashDifficulty::Easy), true, 5);
    game::RunBooking::BookEndless(true);
    EXPECT_EQ(GameGlobals::PlayerData.Smash, kMax);
    EXPECT_EQ(GameGlobals::PlayerData.Checkpoint, kMax);
    // The best takes the full 5, as the cut applies to the total alone.
    EXPECT_EQ(GameGlobals::PlayerData.EasySmash, 5);
}

TEST(RunBookingRules, ANewLevelBestIsStrictlyFewerJumpsOrTheFirstCompletion) {
    struct Case {
        int best, jumps;
        bool newBest;
    };
    // A stored best of 0 or less means no completion yet, so 5 jumps count as a best. Against a
    // best of 5, 4 jumps win, while 5 and 6 do not.
    for (const Case& c : {Case{0, 5, true}, Case{-3, 5, true}, Case{5, 4, true}, Case{5, 5, false}, Case{5, 6, false}}) {
        EXPECT_EQ(game::RunBooking::IsNewLevelBest(c.best, c.jumps), c.newBest) << c.best << " " << c.jumps;
    }
}

TEST(RunBookingRules, TheDifficultyTableNamesTheSceneAndTheBestOfEach) {
    using D = GameGlobals::BatSmashDifficulty;
    struct Case {
        D difficulty;
        const char* name;
        const char* scene;
        // A pointer to member: the row says which PlayerInfo field holds the best, so one booking
        // routine can serve all three difficulties.
        int game::PlayerInfo::*best;
    };
    for (const Case& c : {Case{D::Easy, "Easy", "BatSmashEasyScene", &game::PlayerInfo::EasySmash},
                          Case{D::Medium, "Medium", "BatSmashMediumScene", &game::PlayerInfo::MediumSmash},
                          Case{D::Hard, "Hard", "BatSmashHardScene", &game::PlayerInfo::HardSmash}}) {
        const game::ArenaDifficultyRow* row = game::FindArenaDifficulty(c.difficulty);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->name, c.name);
        EXPECT_STREQ(row->scene, c.scene);
        EXPECT_EQ(row->best, c.best);
    }
    // Values just past either end of the table give null, so callers must check the row before
    // using it.
    EXPECT_EQ(game::FindArenaDifficulty(static_cast<D>(3)), nullptr);
    EXPECT_EQ(game::FindArenaDifficulty(static_cast<D>(-1)), nullptr);
}

}  // namespace
}  // namespace leveltest
