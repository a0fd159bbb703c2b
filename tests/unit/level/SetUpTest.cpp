// What set-up makes of the three modes: greeting, labels, the back button, the hint
// hand, the arena's camera and ball, and the labels that follow the run every step.

#include "game/globals/GameGlobals.h"
#include "game/level/ArenaMode.h"
#include "game/menus/BackButton.h"
#include "platform/camera/Camera.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/ui/UiText.h"
#include "tests/unit/level/LevelTestSupport.h"

namespace leveltest {
namespace {

using game::GameGlobals;
using State = game::Ball::BallStateTypes;

// The difficulty given here is read back below as the arena's level name, and it decides which
// best the smash label shows: "Medium" goes with the record's MediumSmash.
const json kArena = json::array({{{"name", "BatSmashManager"},
                                  {"components", json::array({{{"type", "BatSmashManager"}, {"Difficulty", "Medium"}}})}}});

TEST_F(LevelTest, EachModeGreetsAndShowsItsOwnLabel) {
    struct Case {
        const char* name;
        json manager;
        json objects;
        const char* greeting;
        bool jumps, distance, smash, smashTime;
    };
    // The last case sets both flags to fix which one wins where. The arena's greeting beats the
    // checkpoint's, but the distance label of the endless mode still shows beside the two smash
    // labels, and the jumps label stays hidden.
    const Case cases[] = {
        {"level", {{"LevelNumber", 3}}, json::array(), "Level 3", true, false, false, false},
        {"endless", {{"IsEndless", true}}, json::array(), "Checkpoint 4", false, true, false, false},
        {"arena", {{"IsBatSmash", true}}, kArena, "Welcome to Dir Odedo!", false, false, true, true},
        {"both flags", {{"IsBatSmash", true}, {"IsEndless", true}}, kArena, "Welcome to Dir Odedo!", false, true, true,
         true},
    };
    for (const Case& c : cases) {
        // Set for every case, though the endless greeting alone shows it: 4 becomes "Checkpoint
        // 4", while the other three greetings must come out the same whatever it holds.
        GameGlobals::PlayerData.Checkpoint = 4;
        SceneOptions options;
        options.manager = c.manager;
        options.objects = c.objects;
        Start(options);
        EXPECT_EQ(LabelText("SceneMessageText"), c.greeting) << c.name;
        EXPECT_EQ(ActiveInCanvas("JumpsText"), c.jumps) << c.name;
        EXPECT_EQ(ActiveInCanvas("DistanceText"), c.distance) << c.name;
        EXPECT_EQ(ActiveInCanvas("SmashText"), c.smash) << c.name;
        EXPECT_EQ(ActiveInCanvas("SmashTimeRemainingText"), c.smashTime) << c.name;
        EXPECT_TRUE(ActiveInCanvas("SceneMessageText"));
        // Each pass builds a whole scene of its own, so the engine of this one is dropped before
        // the next Start.
        engine.reset();
    }
}

TEST_F(LevelTest, TheJumpsLabelShowsTheLevelsBestOrADash) {
    struct Case {
        int best;
        bool records;
        int levelNumber;
        const char* label;
    };
    // Zero and negative bests both count as no record and give a dash. A level number beyond the
    // list, or a list that is still empty, must do the same rather than read outside it.
    const Case cases[] = {
        {0, true, 3, "Jumps : 0\nLevel best : -"},
        {7, true, 3, "Jumps : 0\nLevel best : 7"},
        {-2, true, 3, "Jumps : 0\nLevel best : -"},
        {7, true, 21, "Jumps : 0\nLevel best : -"},   // past the list
        {7, false, 3, "Jumps : 0\nLevel best : -"},   // records not loaded yet
    };
    for (const Case& c : cases) {
        GameGlobals::Levels.clear();
        if (c.records) {
            GameGlobals::BuildLevelsInfo();
            // The list counts from zero, so level number 3 is at index 2. The case with level 21
            // sets the same entry to 7 and must still show a dash.
            GameGlobals::Levels[2].BestJumpsCount = c.best;
        }
        SceneOptions options;
        // The list was prepared by hand just above, and for the last case it has to stay empty
        // through the start.
        options.withRecords = false;
        options.manager = {{"LevelNumber", c.levelNumber}};
        Start(options);
        EXPECT_EQ(LabelText("JumpsText"), c.label) << c.best << " " << c.levelNumber;
        engine.reset();
    }
}

// A label is formatted again only when what it shows changed, and put right when
// other code wrote over it.
TEST_F(LevelTest, TheHudFollowsItsValuesAndMendsALabelWrittenOver) {
    GameGlobals::PlayerData.Distance = 2;
    SceneOptions options;
    options.manager = {{"IsEndless", true}};
    Start(options);
    Frames(2);
    EXPECT_EQ(LabelText("DistanceText"), "Total Distance : 2.0\nCurrent Distance : 0.0");
    // One decimal is shown, and 12.25 is an exact half in binary, so it comes out as the even 12.2
    // and not as 12.3.
    GameGlobals::PlayerData.Distance = 12.25f;
    Frames(1);
    EXPECT_EQ(LabelText("DistanceText"), "Total Distance : 12.2\nCurrent Distance : 0.0");
    // The distance stays at 12.25 here, so a check of the value alone would see no change; the
    // label's own text has to be compared as well for it to be mended.
    Label("DistanceText").text = "written over";
    Frames(1);
    EXPECT_EQ(LabelText("DistanceText"), "Total Distance : 12.2\nCurrent Distance : 0.0");
    GameGlobals::PlayerData.Distance = 12.3f;
    Frames(1);
    EXPECT_EQ(LabelText("DistanceText"), "Total Distance : 12.3\nCurrent Distance : 0.0");
}

TEST_F(LevelTest, WithoutCountersNothingOfTheHudShows) {
    // The record asks for the hand, so when it stays hidden below, the cause is the missing
    // counters and not the record.
    GameGlobals::PlayerData.ShowHand = true;
    SceneOptions options;
    options.manager = {{"ShowUICounters", false}};
    Start(options);
    for (const char* label : {"SceneMessageText", "JumpsText", "DistanceText", "SmashText", "TimeRemainingText",
                              "SmashTimeRemainingText"}) {
        EXPECT_FALSE(ActiveInCanvas(label)) << label;
    }
    UntilBallShown();
    EXPECT_FALSE(TheBall().HandObject->ActiveSelf());
}

TEST_F(LevelTest, TheHintHandShowsWhileTheRecordAsksForIt) {
    for (bool showHand : {true, false}) {
        GameGlobals::PlayerData.ShowHand = showHand;
        Start();
        UntilBallShown();
        EXPECT_EQ(TheBall().HandObject->ActiveSelf(), showHand);
        engine.reset();
    }
}

TEST_F(LevelTest, TheBackButtonTakesTheScenesSettings) {
    SceneOptions options;
    options.manager = {{"BackButtonNavigationTarget", "Elsewhere"}, {"BackButtonShowDialog", false}};
    Start(options);
    // The lookup has to include inactive objects, because in the second half of this test the
    // button is hidden and its fields are still read.
    auto* back = Canvas().GetComponentInChildren<game::BackButton>(true);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->NavigationTarget, "Elsewhere");
    EXPECT_FALSE(back->ShowDialog);
    EXPECT_TRUE(back->Object().ActiveSelf());
    engine.reset();

    // This replaces the whole manager block, so the target and dialog flag from the first start
    // are gone. The defaults "LevelsScene" and true must reach the button even though it is
    // hidden.
    options.manager = {{"BackButtonVisible", false}};
    Start(options);
    back = Canvas().GetComponentInChildren<game::BackButton>(true);
    EXPECT_FALSE(back->Object().ActiveSelf());
    EXPECT_EQ(back->NavigationTarget, "LevelsScene");
    EXPECT_TRUE(back->ShowDialog);
}

TEST_F(LevelTest, TheArenaZoomsOutAndMakesTheBallASpikeBallForGood) {
    // The two records land in different places of the smash label: Smash is the total, 9, and
    // MediumSmash is the level best, 4, because the arena is of medium difficulty.
    GameGlobals::PlayerData.MediumSmash = 4;
    GameGlobals::PlayerData.Smash = 9;
    SceneOptions options;
    options.manager = {{"IsBatSmash", true}};
    options.objects = kArena;
    Start(options);
    EXPECT_EQ(MainCamera().size, 8.5f);
    EXPECT_FLOAT_EQ(TouchArea().radius, 1.7f * 1.5f);
    EXPECT_EQ(TheBall().StateDurationIncrease, 30.0f);
    // Both the default state and the present one have to be spike. With the present one alone, the
    // ball could fall back to normal later.
    EXPECT_EQ(TheBall().DefaultNormalState, State::Spike);
    EXPECT_EQ(TheBall().BallState(), State::Spike);
    auto* arena = Manager().GetComponent<game::ArenaMode>();
    ASSERT_NE(arena, nullptr);
    EXPECT_EQ(FieldOf<std::string>(*arena, "_batSmashLevelName"), "Medium");
    UntilBallShown();
    // Two kills raise the current count to 2. The total stays 9 and the best stays 4, so a run's
    // kills are not added to the total while it is still going on.
    MonsterKill();
    MonsterKill();
    Run(0.02f);
    EXPECT_EQ(LabelText("SmashText"), "Total Smash : 9\n\nCurrent Smash : 2\nLevel best : 4");
    EXPECT_EQ(GameGlobals::SmashTemp, 2);
    // Finding the prefix at position 0 is a test for "starts with". The digits after the point are
    // left open, since they depend on how many steps have run by now.
    EXPECT_EQ(LabelText("SmashTimeRemainingText").rfind("Smash Time : 119.", 0), 0u) << LabelText("SmashTimeRemainingText");
    // Paused, the arena's clock stands still.
    const std::string before = LabelText("SmashTimeRemainingText");
    engine->SetTimeScale(0);
    Frames(60);
    engine->SetTimeScale(1);
    // The scale is back at 1 but the frame has zero length, so the label gets its chance to be
    // written again without any time being added. A clock that had run through the 60 paused
    // frames would show here.
    Frames(1, 0);
    EXPECT_EQ(LabelText("SmashTimeRemainingText"), before);
}

TEST_F(LevelTest, KillsCountOnlyInTheArena) {
    // A default scene has no arena flag. The same kill that raises SmashTemp in the arena test
    // must leave it at 0.
    Start();
    UntilBallShown();
    MonsterKill();
    EXPECT_EQ(GameGlobals::SmashTemp, 0);
}

TEST_F(LevelTest, ThePowerUpTimeShowsExactlyWhileATimerRuns) {
    // This label does not depend on ShowUICounters: with the counters switched off it still has to
    // appear for a running timer.
    for (bool counters : {true, false}) {
        SceneOptions options;
        options.manager = {{"ShowUICounters", counters}};
        Start(options);
        UntilBallShown();
        Run(0.02f);
        EXPECT_FALSE(Label("TimeRemainingText").Object().ActiveSelf());
        TheBall().ActivateStateFireball();
        Frames(1, 0.02);
        Run(0.02f);
        EXPECT_TRUE(Label("TimeRemainingText").Object().ActiveSelf()) << counters;
        // The timer has already lost a few hundredths in the steps above, so the text is matched
        // up to "9.9" and no further.
        EXPECT_EQ(LabelText("TimeRemainingText").rfind("Time : 9.9", 0), 0u) << LabelText("TimeRemainingText");
        TheBall().ActivateStateNormal();
        Frames(1, 0.02);
        Run(0.02f);
        EXPECT_FALSE(Label("TimeRemainingText").Object().ActiveSelf());
        engine.reset();
    }
}

TEST_F(LevelTest, TheEndlessDistanceIsMeasuredFromTheSpawnSpotEveryStep) {
    GameGlobals::PlayerData.Distance = 12.5f;
    SceneOptions options;
    options.manager = {{"IsEndless", true}};
    // The spawn spot is off the origin on purpose. With the ball at x = -3.25 the distance is
    // |-3.25 - 2| = 5.25; measured from the origin it would be 3.25, and without the absolute
    // value it would be negative.
    options.spawn = {2, 0.6f};
    Start(options);
    EXPECT_EQ(LabelText("DistanceText"), "Total Distance : 12.5\nCurrent Distance : 0.0");
    UntilBallShown();
    BallObject().SetPosition({-3.25f, 0.6f, 0});
    Run(0.02f);
    EXPECT_NEAR(GameGlobals::DistanceTemp, 5.25f, 0.01);
    // The total still reads 12.5, so the running distance is shown beside it and not added to it
    // during the run.
    EXPECT_EQ(LabelText("DistanceText"), "Total Distance : 12.5\nCurrent Distance : 5.2");
}

}  // namespace
}  // namespace leveltest
