// How a run ends and what the end-of-run panel books, saves, raises and shows, in all
// three modes; and the one "run over" latch.

#include <functional>

#include "game/globals/GameGlobals.h"
#include "game/scores/SocialManagerFlags.h"
#include "platform/base/Log.h"
#include "platform/ui/UiText.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/BlockedSave.h"
#include "tests/unit/level/LevelTestSupport.h"

namespace leveltest {
namespace {

using game::GameGlobals;
using game::SocialManagerFlags;
using ::testing::HasSubstr;
using ::testing::Not;

// Plays runs to their end in a real scene and checks the records, save files, sounds and panel
// that result. Most cases are rows of two tables: a row gives the manager's settings and a
// callback that plays the run, and one shared test body starts the scene, calls it and compares
// the outcome. The records live in GameGlobals, outside the scene, so they can be set before it
// starts and read after the run. The single tests cover competing endings, the time scale, absent
// panel pieces and failed saves.
json Arena(const char* difficulty, float duration) {
    return json::array({{{"name", "BatSmashManager"},
                         {"components", json::array({{{"type", "BatSmashManager"},
                                                      {"Difficulty", difficulty},
                                                      {"Duration", duration}}})}}});
}

// One run and its expected outcome. Fields left at their defaults are still checked, so a row that
// does not mention a flag, a button or Li.dat expects it to be absent.
struct BookingRow {
    std::string name;
    json manager;
    json objects = json::array();
    // May stay empty; the records are then used as BuildLevelsInfo leaves them.
    std::function<void()> records;           // before the scene starts
    // Must be set, as must expectRecords: the test calls both without looking, and an empty
    // std::function throws.
    std::function<void(LevelTest&)> play;    // from the ball's first showing to the end of the run
    std::function<void()> expectRecords;     // the records afterwards
    // Whether the end of the run writes Li.dat, the level records.
    bool levelFile = false;
    // Whether it writes Pi.dat, the player's records. The rows below all leave this true: a failed
    // run saves the player too.
    bool playerFile = true;
    bool distanceFlag = false;
    bool smashFlag = false;
    bool next = false;
    bool extraLife = false;
    std::vector<std::string> message;        // parts of the panel's text
    // Left empty, the caption is not checked at all.
    std::string caption;                     // the replay button's caption
    // Unlike the caption, the sound is compared in every row, so each row has to name one.
    std::string sound;

    // Test listings name the row rather than printing its bytes.
    friend void PrintTo(const BookingRow& row, std::ostream* out) { *out << row.name; }
};

// Each launch counts as one jump, so n is the run's jump count at the portal.
void Jumps(LevelTest& t, int n) {
    for (int i = 0; i < n; ++i) t.Fire();
}

// Damages the ball once, so the scene must start with PlayerLives at 1. The failure follows the
// damage after a delay in game time, and the 2.1 s see it through.
void LoseLastLife(LevelTest& t) {
    t.TheBall().DamageBall();
    t.Run(2.1f);
}

class BookingTest : public LevelTest, public ::testing::WithParamInterface<BookingRow> {};

// Anything the start of the scene writes or plays is cleared before the row's run, so that what is
// found afterwards comes from the run and its end.
TEST_P(BookingTest, BooksSavesRaisesPausesAndShows) {
    const BookingRow& row = GetParam();
    // The list has to exist before the row's records callback runs, because Level(n) indexes into
    // it.
    GameGlobals::BuildLevelsInfo();
    if (row.records) row.records();
    SceneOptions options;
    options.withRecords = false;
    options.manager = row.manager;
    options.objects = row.objects;
    Start(options);
    UntilBallShown();
    // A file written while the scene started would otherwise pass for one saved at the end.
    RemoveFiles();
    TakeSounds();

    row.play(*this);

    // The panel pauses the game as it opens. These two are ASSERTs because the remaining checks
    // make no sense for a run that has not ended.
    ASSERT_EQ(engine->TimeScale(), 0.0f);
    ASSERT_TRUE(Panel()->Object().ActiveSelf());
    for (const std::string& part : row.message) EXPECT_THAT(PanelText(), HasSubstr(part));
    EXPECT_EQ(PanelButtonShown("Next"), row.next);
    EXPECT_EQ(PanelButtonShown("Life"), row.extraLife);
    EXPECT_TRUE(PanelButtonShown("Again"));
    EXPECT_TRUE(PanelButtonShown("Menu"));
    if (!row.caption.empty()) {
        EXPECT_EQ(LabelText("Panel/Again/Text"), row.caption);
    }
    EXPECT_THAT(TakeSounds(), ::testing::Contains(row.sound));
    EXPECT_EQ(SocialManagerFlags::Synchronise_DistanceScore, row.distanceFlag);
    EXPECT_EQ(SocialManagerFlags::Synchronise_BatSmashScore, row.smashFlag);
    row.expectRecords();

    // What was written reads back, through the records' own reader, as what is in memory.
    EXPECT_EQ(FileExists("Li.dat"), row.levelFile);
    // Compared with the expected value rather than just required, so a file written when none was
    // due fails as well.
    EXPECT_EQ(FileExists("Pi.dat"), row.playerFile);
    // Copies, because the loads below overwrite the records in memory.
    const std::vector<game::LevelInfo> levels = GameGlobals::Levels;
    const game::PlayerInfo player = GameGlobals::PlayerData;
    if (row.levelFile) {
        // Emptied first, so that a load that reads nothing cannot pass by finding the old values
        // still in place.
        GameGlobals::Levels.clear();
        ASSERT_TRUE(GameGlobals::LoadLevelInfo());
        EXPECT_EQ(GameGlobals::Levels, levels);
    }
    if (row.playerFile) {
        GameGlobals::PlayerData = {};
        ASSERT_TRUE(GameGlobals::LoadPlayerInfo());
        EXPECT_EQ(GameGlobals::PlayerData, player);
    }
}

// Sets what all rows share; the remaining fields are assigned by name, which keeps a long row
// readable and its defaults in force.
BookingRow Row(std::string name, json manager, json objects = json::array()) {
    BookingRow r;
    r.name = std::move(name);
    r.manager = std::move(manager);
    r.objects = std::move(objects);
    return r;
}

// Levels are numbered from 1 and stored from 0, so Level(3) is Levels[2]. The index is not
// checked: n must lie between 1 and the size of the list.
game::LevelInfo& Level(int n) { return GameGlobals::Levels[static_cast<size_t>(n) - 1]; }

// The table is built while GoogleTest registers its tests, before a fixture or an engine exists.
// Everything that touches GameGlobals or the scene therefore sits in callbacks that run later,
// inside the test.
std::vector<BookingRow> Rows() {
    std::vector<BookingRow> rows;
    const char* newBest = "<color=yellow>New level best : ";
    {
        BookingRow r = Row("FirstCompletionStoresTheBestAndUnlocksTheNext", {{"LevelNumber", 3}});
        r.play = [](LevelTest& t) { Jumps(t, 4); t.Portal(); };
        r.expectRecords = [] {
            // With no earlier best, the 4 jumps become it. Just the following level opens: 4 is
            // enabled, 5 stays locked.
            EXPECT_EQ(Level(3).BestJumpsCount, 4);
            EXPECT_TRUE(Level(4).IsEnabled);
            EXPECT_FALSE(Level(5).IsEnabled);
        };
        r.levelFile = true;
        r.next = true;
        r.sound = "Success";
        r.message = {"Congratulations!\nLevel completed!\n\n<color=yellow>New level best : 4 jumps !!!</color>"};
        rows.push_back(r);
    }
    {
        BookingRow r = Row("AWorseCountKeepsTheBestButSavesBoth", {{"LevelNumber", 3}});
        r.records = [] { Level(3).BestJumpsCount = 3; };
        r.play = [](LevelTest& t) { Jumps(t, 5); t.Portal(); };
        // 5 jumps do not beat 3. Li.dat is still written, since completing the level saves the
        // list whether or not the best has changed.
        r.expectRecords = [] { EXPECT_EQ(Level(3).BestJumpsCount, 3); };
        r.levelFile = true;
        r.next = true;
        r.sound = "Success";
        r.message = {"\n\nLevel best : 3 jumps\nYour attempt : 5 jumps"};
        rows.push_back(r);
    }
    {
        BookingRow r = Row("AnEqualCountIsNotANewBest", {{"LevelNumber", 3}});
        // A new best needs strictly fewer jumps: 5 against 5 shows both lines, without the
        // coloured one.
        r.records = [] { Level(3).BestJumpsCount = 5; };
        r.play = [](LevelTest& t) { Jumps(t, 5); t.Portal(); };
        r.expectRecords = [] { EXPECT_EQ(Level(3).BestJumpsCount, 5); };
        r.levelFile = true;
        r.next = true;
        r.sound = "Success";
        r.message = {"Level best : 5 jumps\nYour attempt : 5 jumps"};
        rows.push_back(r);
    }
    {
        BookingRow r = Row("ABetterCountIsTheNewBest", {{"LevelNumber", 3}});
        r.records = [] { Level(3).BestJumpsCount = 7; };
        // 2 beats the stored 7, so the new figure replaces it and the text gives the new best
        // alone.
        r.play = [](LevelTest& t) { Jumps(t, 2); t.Portal(); };
        r.expectRecords = [] { EXPECT_EQ(Level(3).BestJumpsCount, 2); };
        r.levelFile = true;
        r.next = true;
        r.sound = "Success";
        r.message = {std::string(newBest) + "2 jumps !!!</color>"};
        rows.push_back(r);
    }
    {
        BookingRow r = Row("ANegativeBestFromAFileIsNoneAndIsReplaced", {{"LevelNumber", 3}});
        // By plain comparison -4 would be fewer than any real count and could never be beaten. It
        // counts as no best, so 6 replaces it.
        r.records = [] { Level(3).BestJumpsCount = -4; };
        r.play = [](LevelTest& t) { Jumps(t, 6); t.Portal(); };
        r.expectRecords = [] { EXPECT_EQ(Level(3).BestJumpsCount, 6); };
        r.levelFile = true;
        r.next = true;
        r.sound = "Success";
        r.message = {std::string(newBest) + "6 jumps !!!</color>"};
        rows.push_back(r);
    }
    {
        BookingRow r = Row("ACompletionWithoutALaunchIsStoredAsOneJump", {{"LevelNumber", 3}});
        r.play = [](LevelTest& t) { t.Portal(); };
        // A count of 0 would read as "never completed", so a run without a launch is booked as 1.
        r.expectRecords = [] { EXPECT_EQ(Level(3).BestJumpsCount, 1); };
        r.levelFile = true;
        r.next = true;
        r.sound = "Success";
        r.message = {std::string(newBest) + "1 jumps !!!</color>"};
        rows.push_back(r);
    }
    {
        BookingRow r = Row("TheLastLevelUnlocksNothingAndOffersNoNext", {{"LevelNumber", 20}});
        r.play = [](LevelTest& t) { Jumps(t, 3); t.Portal(); };
        r.expectRecords = [] {
            EXPECT_EQ(Level(20).BestJumpsCount, 3);
            // The list must not grow: there is no level 21 to unlock, which is also why Next stays
            // hidden.
            EXPECT_EQ(GameGlobals::Levels.size(), 20u);
        };
        r.levelFile = true;
        r.next = false;
        r.sound = "Success";
        r.message = {"!!! You are Awesome !!!\nFinal Level completed!\n\n" + std::string(newBest) + "3 jumps !!!</color>"};
        rows.push_back(r);
    }
    {
        BookingRow r = Row("Level19UnlocksLevel20", {{"LevelNumber", 19}});
        r.play = [](LevelTest& t) { Jumps(t, 2); t.Portal(); };
        // The upper edge of unlocking: 19 is the last level with a successor in the list of 20.
        r.expectRecords = [] { EXPECT_TRUE(Level(20).IsEnabled); };
        r.levelFile = true;
        r.next = true;
        r.sound = "Success";
        r.message = {"Congratulations!\nLevel completed!"};
        rows.push_back(r);
    }
    {
        BookingRow r = Row("ALevelPastTheListBooksNothing", {{"LevelNumber", 25}});
        r.play = [](LevelTest& t) { Jumps(t, 2); t.Portal(); };
        r.expectRecords = [] {
            EXPECT_EQ(GameGlobals::Levels.size(), 20u);
            // Number 25 has no entry among the 20, so no best may land on another level by
            // mistake. Li.dat is not written, while the player's file still is, and the panel
            // reports the attempt without a best.
            for (const auto& l : GameGlobals::Levels) EXPECT_EQ(l.BestJumpsCount, 0);
        };
        r.levelFile = false;
        r.next = false;
        r.sound = "Success";
        r.message = {"!!! You are Awesome !!!", "Your attempt : 2 jumps"};
        rows.push_back(r);
    }
    {
        BookingRow r = Row("AFailedLevelSavesThePlayerOnly", {{"LevelNumber", 3}, {"PlayerLives", 1}});
        // The two jumps made before the failure are not booked as a best, and the next level stays
        // locked. The panel offers an extra life instead of Next.
        r.play = [](LevelTest& t) { Jumps(t, 2); LoseLastLife(t); };
        r.expectRecords = [] {
            EXPECT_EQ(Level(3).BestJumpsCount, 0);
            EXPECT_FALSE(Level(4).IsEnabled);
        };
        r.levelFile = false;
        r.extraLife = true;
        r.sound = "Failure";
        r.message = {"Level Failed...\nDon't give up, try again!"};
        rows.push_back(r);
    }
    {
        BookingRow r = Row("AnEndlessSuccessAddsTheDistanceAndACheckpoint", {{"IsEndless", true}});
        r.records = [] {
            GameGlobals::PlayerData.Distance = 10;
            GameGlobals::PlayerData.Checkpoint = 1;
        };
        r.play = [](LevelTest& t) {
            // Puts the ball at x = 7.5 by hand; the short run gives the scene time to take up the
            // new position before the portal ends the run.
            t.BallObject().SetPosition({7.5f, 0.6f, 0});
            t.Run(0.02f);
            t.Portal();
        };
        r.expectRecords = [] {
            // The total grows by this run's distance, 10 + 7.5 = 17.5, and the checkpoint goes
            // from 1 to 2. DistanceTemp is back at 0, so the same stretch cannot be added again.
            EXPECT_FLOAT_EQ(GameGlobals::PlayerData.Distance, 17.5f);
            EXPECT_EQ(GameGlobals::PlayerData.Checkpoint, 2);
            EXPECT_EQ(GameGlobals::DistanceTemp, 0.0f);
        };
        r.distanceFlag = true;
        r.caption = "Next";
        r.sound = "Success";
        r.message = {"Congratulations!\nYou've reached checkpoint 2\n\nDistance jumped : 7.5\nTotal Distance : 17.5"};
        rows.push_back(r);
    }
    {
        BookingRow r = Row("AnEndlessFailureAddsNothing", {{"IsEndless", true}, {"PlayerLives", 1}});
        r.records = [] { GameGlobals::PlayerData.Distance = 10; };
        r.play = [](LevelTest& t) {
            // The 4 covered here are dropped by the failure: the total stays at 10, and
            // DistanceTemp is cleared just as after a success.
            t.BallObject().SetPosition({4, 0.6f, 0});
            t.Run(0.02f);
            LoseLastLife(t);
        };
        r.expectRecords = [] {
            EXPECT_EQ(GameGlobals::PlayerData.Distance, 10.0f);
            // The row does not set the checkpoint, so 1 is the value it starts with.
            EXPECT_EQ(GameGlobals::PlayerData.Checkpoint, 1);
            EXPECT_EQ(GameGlobals::DistanceTemp, 0.0f);
        };
        r.extraLife = true;
        r.caption = "Play Again";
        r.sound = "Failure";
        r.message = {"Failed...\nDon't give up, try again!"};
        rows.push_back(r);
    }
    {
        BookingRow r = Row("ArenaTimeUpWithANewBest", {{"IsBatSmash", true}}, Arena("Medium", 1));
        r.records = [] {
            GameGlobals::PlayerData.MediumSmash = 2;
            GameGlobals::PlayerData.Smash = 10;
        };
        r.play = [](LevelTest& t) {
            for (int i = 0; i < 3; ++i) t.MonsterKill();
            // The arena lasts 1 s, so this run uses up its time and ends it as a success, with no
            // portal involved.
            t.Run(1.0f);
        };
        r.expectRecords = [] {
            // 3 smashed beats the Medium best of 2, and the total rises from 10 to 13. Each
            // difficulty has its own best; the total is shared.
            EXPECT_EQ(GameGlobals::PlayerData.MediumSmash, 3);
            EXPECT_EQ(GameGlobals::PlayerData.Smash, 13);
        };
        r.smashFlag = true;
        r.caption = "Play Again";
        r.sound = "Success";
        r.message = {"Dir Odedo Completed!\n\n<color=yellow>New Medium Dir Odedo best: 3</color>\nTotal Smash : 13"};
        rows.push_back(r);
    }
    {
        BookingRow r = Row("ArenaTimeUpWithAnOldBest", {{"IsBatSmash", true}}, Arena("Hard", 1));
        r.records = [] {
            GameGlobals::PlayerData.HardSmash = 5;
            GameGlobals::PlayerData.Smash = 10;
        };
        r.play = [](LevelTest& t) {
            t.MonsterKill();
            t.MonsterKill();
            t.Run(1.0f);
        };
        r.expectRecords = [] {
            EXPECT_EQ(GameGlobals::PlayerData.HardSmash, 5);
            // The total grows with every completed arena, 10 + 2 = 12, even though 2 falls short
            // of the Hard best of 5.
            EXPECT_EQ(GameGlobals::PlayerData.Smash, 12);
        };
        r.smashFlag = true;
        r.caption = "Play Again";
        r.sound = "Success";
        r.message = {"Dir Odedo Completed!\n\nHard Dir Odedo best: 5\nBats Smashed : 2\nTotal Smash : 12"};
        rows.push_back(r);
    }
    {
        BookingRow r = Row("ArenaOfNoBatsIsNotANewBest", {{"IsBatSmash", true}}, Arena("Easy", 1));
        r.play = [](LevelTest& t) { t.Run(1.0f); };
        // 0 does not exceed the best of 0, so the text must not call it a new best. The run still
        // counts as completed, and the score flag is raised.
        r.expectRecords = [] { EXPECT_EQ(GameGlobals::PlayerData.EasySmash, 0); };
        r.smashFlag = true;
        r.sound = "Success";
        r.message = {"Easy Dir Odedo best: 0\nBats Smashed : 0"};
        rows.push_back(r);
    }
    {
        // The 60 s keep the arena's own end well away from the 2.1 s that the failure takes, so
        // the lost life is what ends the run.
        BookingRow r = Row("AFailedArenaAddsNothingEvenWithBatsSmashed", {{"IsBatSmash", true}, {"PlayerLives", 1}}, Arena("Easy", 60));
        r.records = [] { GameGlobals::PlayerData.Smash = 10; };
        r.play = [](LevelTest& t) {
            t.MonsterKill();
            t.MonsterKill();
            LoseLastLife(t);
        };
        r.expectRecords = [] {
            // Both kills are dropped: neither the total nor the Easy best moves, and the score
            // flag stays down.
            EXPECT_EQ(GameGlobals::PlayerData.Smash, 10);
            EXPECT_EQ(GameGlobals::PlayerData.EasySmash, 0);
        };
        r.extraLife = true;
        r.caption = "Play Again";
        r.sound = "Failure";
        r.message = {"Failed...\nDon't give up, try again!"};
        rows.push_back(r);
    }
    return rows;
}

// The row's name becomes part of the test's name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, BookingTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<BookingRow>& info) { return info.param.name; });

// ---- the run-over latch ----------------------------------------------------------------

TEST_F(LevelTest, ARunEndsOnceWhateverReportsItInTheSameStep) {
    SceneOptions options;
    options.manager = {{"LevelNumber", 3}};
    Start(options);
    UntilBallShown();
    Jumps(*this, 2);
    TakeSounds();
    Portal();
    Portal();                 // a second collider of the ball in the portal
    TheBall().DamageBall();   // and a hazard in the same step
    // Compared as a whole list, so a second success sound or a failure sound would show up.
    EXPECT_EQ(TakeSounds(), std::vector<std::string>({"Success"}));
    // The damage after the portal costs no life and leaves the ball in the scene, since the run is
    // already over.
    EXPECT_EQ(Manager().PlayerLives, 3);
    EXPECT_TRUE(BallObject().ActiveSelf());
    EXPECT_EQ(GameGlobals::Levels[2].BestJumpsCount, 2);
    EXPECT_THAT(PanelText(), HasSubstr("New level best : 2 jumps"));
}

TEST_F(LevelTest, ArenaTimeUpWhileTheLastLifeIsLostEndsTheRunOnce) {
    SceneOptions options;
    options.manager = {{"IsBatSmash", true}, {"PlayerLives", 1}};
    options.objects = Arena("Easy", 2);
    Start(options);
    UntilBallShown();
    MonsterKill();
    // The arena lasts 2 s. The last life goes at 1.5 s and its failure is still waiting when the
    // time runs out, within the 0.6 s run that follows.
    Run(1.5f);
    TheBall().DamageBall();  // the last life, half a second before the time is up
    Run(0.6f);
    ASSERT_EQ(engine->TimeScale(), 0.0f);
    EXPECT_THAT(PanelText(), HasSubstr("Dir Odedo Completed!"));
    EXPECT_EQ(GameGlobals::PlayerData.Smash, 1);
    TakeSounds();
    // Whatever waits on game time stays put behind the panel; once it hides, the failure does not follow.
    Panel()->Hide();
    // Longer than the 2.1 s in which a lost life normally ends a run, so a failure still waiting
    // would have come out by now.
    Run(2.5f);
    EXPECT_THAT(PanelText(), HasSubstr("Dir Odedo Completed!"));
    EXPECT_FALSE(Panel()->Object().ActiveSelf());
    EXPECT_THAT(TakeSounds(), Not(::testing::Contains("Failure")));
    EXPECT_EQ(GameGlobals::PlayerData.Smash, 1);
}

TEST_F(LevelTest, APortalInASceneThatIsNoNumberedLevelDoesNothing) {
    SceneOptions options;
    options.manager = {{"LevelNumber", -100}};
    Start(options);
    UntilBallShown();
    Portal();
    // The portal neither pauses the game nor opens the panel here.
    EXPECT_EQ(engine->TimeScale(), 1.0f);
    EXPECT_FALSE(Panel()->Object().ActiveSelf());
}

TEST_F(LevelTest, HideRestoresTheTimeScaleOfThePanelsCreation) {
    SceneOptions options;
    options.manager = {{"LevelNumber", 3}};
    Start(options);
    engine->SetTimeScale(0.5f);
    // A panel made now keeps 0.5; the level's own panel was made at 1.
    auto* made = engine->Instantiate(fb::TemplateRef{"TestPanel"});
    ASSERT_NE(made, nullptr);
    // Shown and hidden, this panel goes from 0.5 to 0 and back to 0.5, the scale it found when it
    // was created.
    made->GetComponent<game::EndGamePanel>()->ShowLevelEnd("x", 3, false, 0);
    EXPECT_EQ(engine->TimeScale(), 0.0f);
    made->GetComponent<game::EndGamePanel>()->Hide();
    EXPECT_EQ(engine->TimeScale(), 0.5f);
    // This panel was not shown, yet hiding it still puts back its own 1 over the current 0.5.
    Panel()->Hide();
    EXPECT_EQ(engine->TimeScale(), 1.0f);
}

// ---- the panel's figures and layout --------------------------------------------------------

// The panel of the fixture with a place for the figures and their tile.
void WriteFiguresPanel(LevelTest& t) {
    // Both anchors and the pivot share one point, so the size stays fixed and anchoredPosition is
    // measured from that point of the parent.
    auto rect = [](fb::Vec2 anchor, fb::Vec2 size) {
        return json{{"type", "RectTransform"}, {"anchorMin", {anchor.x, anchor.y}}, {"anchorMax", {anchor.x, anchor.y}},
                    {"pivot", {anchor.x, anchor.y}}, {"size", {size.x, size.y}}};
    };
    auto label = [&](const char* name) {
        return json{{"name", name}, {"components", json::array({rect({0.5f, 0.5f}, {80, 20}), {{"type", "UiText"}}})}};
    };
    // The width of 100 and the middle anchor are what the test's positions are worked out from; a
    // change here must be made there too.
    auto button = [&](const char* name) {
        return json{{"name", name}, {"components", json::array({rect({0.5f, 0}, {100, 50}), {{"type", "Button"}}})}};
    };
    // The test finds these children by name. Flourish starts inactive, so a tile shows it only
    // when the panel switches it on.
    t.WriteTemplate("TestFigure", {{"name", "Figure"},
                                   {"components", json::array({rect({0.5f, 1}, {120, 60})})},
                                   {"children", json::array({{{"name", "Flourish"}, {"active", false}},
                                                             label("Label"), label("Value")})}});
    // Replaces the template under the name the fixture uses, so it has to be written before Start.
    // The references name children of this panel, and the order Next, Life, Again, Menu is the
    // order from left to right.
    t.WriteTemplate("TestPanel",
                    {{"name", "Panel"},
                     {"components", json::array({rect({0.5f, 0.5f}, {500, 300}),
                                                 {{"type", "EndGamePanel"},
                                                  {"MainPanelText", {{"object", "Message"}}},
                                                  {"ButtonNextLevel", {{"object", "Next"}}},
                                                  {"ButtonPlayAgain", {{"object", "Again"}}},
                                                  {"ButtonMainMenu", {{"object", "Menu"}}},
                                                  {"ButtonExtraLife", {{"object", "Life"}}},
                                                  {"Figures", {{"object", "Figures"}}},
                                                  {"FigureTemplate", {{"template", "TestFigure"}}},
                                                  {"Spacing", 10}}})},
                     {"children", json::array({label("Message"),
                                               {{"name", "Figures"}, {"components", json::array({rect({0.5f, 1}, {400, 60})})}},
                                               button("Next"), button("Life"), button("Again"), button("Menu")})}});
}

struct FiguresRow {
    std::string name;
    json manager;
    // An empty list for runs without an arena. It must still be written out in a row, because the
    // play callback comes after it.
    json objects = json::array();
    std::function<void(LevelTest&)> play;
    // Compared as a whole, so order matters and an extra tile fails the test.
    std::vector<std::string> figures;  // label=value, "*" for a flourish, the coins last
    std::vector<std::string> row;      // the buttons that show, left to right
    // Kept last, so that rows without a par can leave it out of their brace lists.
    json managerComponents = json::array();  // beside the manager: the level's par
    friend void PrintTo(const FiguresRow& r, std::ostream* out) { *out << r.name; }
};

class FiguresTest : public LevelTest, public ::testing::WithParamInterface<FiguresRow> {};

TEST_P(FiguresTest, ThePanelShowsTheRunsFiguresAndItsButtonsSideBySide) {
    const FiguresRow& r = GetParam();
    // Comes before Start, which makes the panel from this template.
    WriteFiguresPanel(*this);
    // The coins every row expects as its last figure.
    GameGlobals::PlayerData.MainCurrency = 35;
    SceneOptions options;
    options.manager = r.manager;
    options.objects = r.objects;
    options.managerComponents = r.managerComponents;
    Start(options);
    UntilBallShown();
    r.play(*this);
    ASSERT_TRUE(Panel()->Object().ActiveSelf());
    // Reads the tiles afresh on each call, so it can be used again once the coins have changed.
    auto figures = [&] {
        std::vector<std::string> out;
        for (fb::GameObject* tile : Canvas().FindByPath("Panel/Figures")->Children()) {
            // A destroyed tile can still be among the children; without this it would be read as a
            // second copy of a figure.
            if (tile->IsDestroyed()) continue;
            out.push_back(tile->FindChild("Label")->GetComponent<fb::UiText>()->text + "=" +
                          tile->FindChild("Value")->GetComponent<fb::UiText>()->text +
                          (tile->FindChild("Flourish")->ActiveSelf() ? "*" : ""));
        }
        return out;
    };
    EXPECT_EQ(figures(), r.figures);
    // Side by side in the order of the card, 10 apart, the row's middle on the card's.
    float x = -(static_cast<float>(r.row.size()) * 100 + static_cast<float>(r.row.size() - 1) * 10) / 2 + 50;
    // Three buttons take 3 x 100 + 2 x 10 = 320, so the first centre is at -160 + 50 = -110 and
    // the others at 0 and 110. Two take 210 and stand at -55 and 55. Hidden buttons leave no gap.
    for (const std::string& name : r.row) {
        EXPECT_FLOAT_EQ(Canvas().FindByPath("Panel/" + name)->GetComponent<fb::RectTransform>()->anchoredPosition.x, x)
            << name;
        x += 110;
    }
    // The coins follow the purse while the panel shows (an advert's reward).
    GameGlobals::PlayerData.MainCurrency += 100;
    // The panel has paused the game, yet its coins must still be brought up to date by an ordinary
    // frame.
    Frames(1);
    // The coins are the last tile, and 35 + 100 gives "Coins=135".
    EXPECT_EQ(figures().back(), "Coins=" + std::to_string(GameGlobals::PlayerData.MainCurrency));
}

INSTANTIATE_TEST_SUITE_P(
    EndOfRun, FiguresTest,
    ::testing::Values(
        FiguresRow{"LevelCompleted", {{"LevelNumber", 3}},
                   json::array(),
                   [](LevelTest& t) {
                       Jumps(t, 2);
                       t.Portal();
                   },
                   // A first completion is a new best; without a par, any completion is one star.
                   {"Jumps=2", "Best=2*", "Par=-", "Stars=<color=#ffc933>\u2605</color><color=#6a6196>\u2605\u2605</color>*",
                    "Coins=35"},
                   {"Next", "Again", "Menu"}},
        FiguresRow{"LevelCompletedAtPar", {{"LevelNumber", 3}},
                   json::array(),
                   [](LevelTest& t) {
                       // 2 jumps meet the par of 2 exactly, which is enough for all three stars.
                       Jumps(t, 2);
                       t.Portal();
                   },
                   {"Jumps=2", "Best=2*", "Par=2", "Stars=<color=#ffc933>\u2605\u2605\u2605</color>*", "Coins=35"},
                   {"Next", "Again", "Menu"},
                   json::array({{{"type", "NumberedLevelMode"}, {"Par", 2}}})},
        FiguresRow{"LevelCompletedOverParAndOverItsBest", {{"LevelNumber", 3}},
                   json::array(),
                   [](LevelTest& t) {
                       // Set once the scene is running, as this table has no callback for records;
                       // the end of the run compares against it. 3 jumps miss both the best and
                       // the par of 2, so there are two stars and no flourish.
                       GameGlobals::Levels[2].BestJumpsCount = 2;
                       Jumps(t, 3);
                       t.Portal();
                   },
                   {"Jumps=3", "Best=2", "Par=2", "Stars=<color=#ffc933>\u2605\u2605</color><color=#6a6196>\u2605</color>",
                    "Coins=35"},
                   {"Next", "Again", "Menu"},
                   json::array({{{"type", "NumberedLevelMode"}, {"Par", 2}}})},
        FiguresRow{"LevelFailed", {{"LevelNumber", 3}, {"PlayerLives", 1}}, json::array(), LoseLastLife,
                   {"Jumps=0", "Best=-", "Par=-", "Coins=35"}, {"Life", "Again", "Menu"}},
        FiguresRow{"ArenaTimeUp", {{"IsBatSmash", true}}, Arena("Easy", 1),
                   [](LevelTest& t) {
                       // An arena counts bats instead of jumps, so its card has no par and no
                       // stars, and no Next among its buttons.
                       t.MonsterKill();
                       t.Run(1.0f);
                   },
                   {"Smashed=1", "Best=1", "Coins=35"}, {"Again", "Menu"}}),
    [](const auto& info) { return info.param.name; });

// ---- missing pieces ----------------------------------------------------------------------

TEST_F(LevelTest, AMissingPanelLabelAndCanvasChildrenAreSkipped) {
    // Written over the fixture's templates before Start: a canvas without children, and a panel
    // whose component refers to nothing.
    WriteTemplate("TestCanvas", {{"name", "Canvas"}, {"components", json::array({{{"type", "Canvas"}}})}});
    WriteTemplate("TestPanel", {{"name", "Panel"},
                                {"components", json::array({{{"type", "EndGamePanel"}}})}});
    SceneOptions options;
    options.manager = {{"LevelNumber", 3}};
    Start(options);
    UntilBallShown();
    Fire();
    Run(0.1f);
    Portal();  // a panel without text, buttons or sounds still books and pauses
    EXPECT_EQ(engine->TimeScale(), 0.0f);
    // The single launch was booked, so the records do not depend on there being anything to show
    // them.
    EXPECT_EQ(GameGlobals::Levels[2].BestJumpsCount, 1);
}

TEST_F(LevelTest, WithoutAnEndOfRunPanelTheRunEndsWithNothingShown) {
    SceneOptions options;
    options.manager = {{"LevelNumber", 3}, {"EndGameDialog", nullptr}, {"PlayerLives", 1}};
    Start(options);
    UntilBallShown();
    TheBall().DamageBall();
    Run(2.1f);
    // The failure has had its 2.1 s by now, so the portal comes after both ways of ending the run
    // have had their chance.
    Portal();
    // Without a panel nothing stops the clock, and the level's best stays at 0.
    EXPECT_EQ(engine->TimeScale(), 1.0f);
    EXPECT_EQ(GameGlobals::Levels[2].BestJumpsCount, 0);
}

TEST_F(LevelTest, ASaveThatFailsStillOpensThePanel) {
    SceneOptions options;
    options.manager = {{"LevelNumber", 3}};
    Start(options);
    UntilBallShown();
    // A folder where the save's temporary file would go, that cannot be moved aside, makes both
    // saves fail.
    fbtest::BlockSaves(dir / "data/Li.dat");
    fbtest::BlockSaves(dir / "data/Pi.dat");
    // Drops earlier lines, so that the two names looked for below come from this run's saves.
    fb::Log::TakeCaptured();
    Jumps(*this, 3);
    Portal();
    EXPECT_EQ(engine->TimeScale(), 0.0f);
    EXPECT_TRUE(Panel()->Object().ActiveSelf());
    // The best is booked in memory before it is shown, so the panel has it although neither file
    // could be written.
    EXPECT_THAT(PanelText(), HasSubstr("New level best : 3 jumps"));
    const auto lines = fb::Log::TakeCaptured();
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("Li.dat")));
    // Both names must appear: after the first save fails, the second is still tried and reports
    // its own failure.
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("Pi.dat")));
}

}  // namespace
}  // namespace leveltest
