// Jumps, damage, lives and their icons, the respawn, the failure and the extra life.

#include <filesystem>

#include "game/globals/GameGlobals.h"
#include "platform/physics/RigidBody2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/BlockedSave.h"
#include "tests/unit/level/LevelTestSupport.h"

namespace leveltest {
namespace {

using game::GameGlobals;
using ::testing::HasSubstr;

// Drives a level through the ball's reports and stepped game time, then reads the manager's
// fields, the canvas and the global player data to check what a lost life costs. Damage or a fall
// hides the ball, takes a life and switches off an icon. Two seconds later the ball respawns, or
// the end panel opens if no life is left. Many waits stop just short of or just past such a delay.
// A hidden ball ignores damage, so tests run until it is shown before hurting it. The helper here
// reports an empty icon reference as not shown.
std::vector<bool> IconsShown(LevelTest& t) {
    std::vector<bool> shown;
    for (const auto& icon : FieldOf<std::vector<fb::Ref<fb::GameObject>>>(t.Manager(), "_playerLifeImages")) {
        shown.push_back(icon && icon->ActiveSelf());
    }
    return shown;
}

// Icons are spaced by 1.5 times the template's width of 40, so after the margin of 25 the three
// stand at x = 25, 85 and 145.
TEST_F(LevelTest, LifeIconsStandInARowFromTheMargin) {
    Start();
    const auto& icons = FieldOf<std::vector<fb::Ref<fb::GameObject>>>(Manager(), "_playerLifeImages");
    ASSERT_EQ(icons.size(), 3u);
    for (size_t i = 0; i < icons.size(); ++i) {
        EXPECT_EQ(icons[i]->Parent(), &Canvas());
        const fb::Vec2 at = icons[i]->GetComponent<fb::RectTransform>()->anchoredPosition;
        EXPECT_FLOAT_EQ(at.x, 25 + 1.5f * 40 * static_cast<float>(i));  // the template is 40 wide
        EXPECT_FLOAT_EQ(at.y, -25);
    }
}

TEST_F(LevelTest, NoIconsWithoutLivesOrWithoutCounters) {
    // Either cause alone must leave the list empty: zero lives, or five lives with the counters
    // switched off.
    for (const json& manager : {json{{"PlayerLives", 0}}, json{{"ShowUICounters", false}, {"PlayerLives", 5}}}) {
        SceneOptions options;
        options.manager = manager;
        Start(options);
        EXPECT_TRUE(FieldOf<std::vector<fb::Ref<fb::GameObject>>>(Manager(), "_playerLifeImages").empty())
            << manager.dump();
        // Drops the engine so that the next case starts on a fresh one.
        engine.reset();
    }
}

TEST_F(LevelTest, TheBallComesBackTwoSecondsAfterDamageWithOneLifeLess) {
    Start();
    EXPECT_FALSE(BallObject().ActiveSelf());  // hidden for the first half second
    UntilBallShown();
    EXPECT_TRUE(FieldOf<bool>(Manager(), "_cameraFollow"));
    // Two jumps before the damage let the last check tell that a respawn keeps the jump count at 2
    // instead of clearing it.
    Fire();
    Fire();
    // Off the spawn spot and moving, so a respawn that left position or velocity alone would fail
    // the checks at the end.
    BallObject().SetPosition({6, 3, 0});
    Body().SetVelocity({4, 2});
    Run(0.1f);
    TheBall().DamageBall();
    EXPECT_FALSE(BallObject().ActiveSelf());
    EXPECT_EQ(Manager().PlayerLives, 2);
    EXPECT_EQ(IconsShown(*this), std::vector<bool>({true, true, false}));
    // Hidden, it is neither hurt again nor falls out again.
    TheBall().DamageBall();
    // Far beneath the bottom edge at y = -5, where a shown ball would lose a life. The 1.9 s that
    // follow end just before the two-second respawn.
    BallObject().SetPosition({6, -20, 0});
    Run(1.9f);
    EXPECT_EQ(Manager().PlayerLives, 2);
    EXPECT_FALSE(BallObject().ActiveSelf());
    UntilBallShown();
    EXPECT_FLOAT_EQ(BallObject().Position().x, 0);  // at the spawn spot
    EXPECT_EQ(Body().Velocity().x, 0);              // at rest, without spin
    EXPECT_EQ(Body().Velocity().y, 0);
    EXPECT_EQ(Body().AngularVelocity(), 0);
    EXPECT_EQ(FieldOf<int>(Manager(), "_jumpsCount"), 2);
}

TEST_F(LevelTest, FallingBelowTheBottomEdgeCostsALife) {
    Start();
    UntilBallShown();
    // Half a unit beneath the bottom edge, which the default options put at y = -5. One physics
    // step of 1/50 s is enough for the fall to count.
    BallObject().SetPosition({3, -5.5f, 0});
    Run(0.02f);
    EXPECT_EQ(Manager().PlayerLives, 2);
    EXPECT_FALSE(BallObject().ActiveSelf());
}

TEST_F(LevelTest, LosingTheLastLifeFailsAfterTwoSecondsAndAnExtraLifeResumes) {
    SceneOptions options;
    options.manager = {{"LevelNumber", 3}};
    Start(options);
    UntilBallShown();
    Fire();
    for (int life = 0; life < 3; ++life) {
        // Damage to a hidden ball is ignored, so without this wait the second and third hits would
        // take no life.
        UntilBallShown();
        TheBall().DamageBall();
    }
    EXPECT_EQ(Manager().PlayerLives, 0);
    EXPECT_EQ(IconsShown(*this), std::vector<bool>({false, false, false}));
    // The two waits straddle the two-second delay: at 1.9 s the panel is still closed, at 2.1 s it
    // is open and game time stands still.
    Run(1.9f);
    EXPECT_FALSE(Panel()->Object().ActiveSelf());
    Run(0.2f);
    ASSERT_TRUE(Panel()->Object().ActiveSelf());
    EXPECT_EQ(engine->TimeScale(), 0.0f);
    EXPECT_EQ(LabelText("Panel/Life/LifeCostText"), "150");

    // 149 is not enough: only the refusal.
    GameGlobals::PlayerData.MainCurrency = 149;
    // Discards the clips played so far, so the list read after the click holds just what the click
    // caused.
    TakeSounds();
    FindChildButton("Life").Click();
    EXPECT_EQ(TakeSounds(), std::vector<std::string>({"Refusal"}));
    EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 149);
    EXPECT_TRUE(Panel()->Object().ActiveSelf());

    GameGlobals::PlayerData.MainCurrency = 150;
    // With the earlier files gone, a Pi.dat found after the click must have been written by the
    // purchase.
    RemoveFiles();
    FindChildButton("Life").Click();
    EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 0);
    EXPECT_TRUE(FileExists("Pi.dat"));
    EXPECT_EQ(Manager().PlayerLives, 1);
    EXPECT_EQ(IconsShown(*this), std::vector<bool>({true, false, false}));
    EXPECT_FALSE(Panel()->Object().ActiveSelf());
    EXPECT_EQ(engine->TimeScale(), 1.0f);
    // The bought life brings the ball back after the start-up delay of 0.5 s, not the two seconds
    // after damage: hidden at 0.4 s, shown at 0.6 s.
    Run(0.4f);
    EXPECT_FALSE(BallObject().ActiveSelf());
    Run(0.2f);
    EXPECT_TRUE(BallObject().ActiveSelf());
    EXPECT_EQ(FieldOf<int>(Manager(), "_jumpsCount"), 1);
    // The run goes on: it can end again.
    Portal();
    // The one jump fired before the lives were lost still counts, so the resumed run ends with a
    // best of 1.
    EXPECT_THAT(PanelText(), HasSubstr("New level best : 1 jumps"));
}

TEST_F(LevelTest, AnExtraLifeIsGivenInFullWhenItsSaveFails) {
    SceneOptions options;
    options.manager = {{"PlayerLives", 1}};
    Start(options);
    UntilBallShown();
    TheBall().DamageBall();
    Run(2.1f);
    ASSERT_TRUE(Panel()->Object().ActiveSelf());
    fbtest::BlockSaves(dir / "data/Pi.dat");  // the save cannot write its file
    GameGlobals::PlayerData.MainCurrency = 200;
    FindChildButton("Life").Click();
    // 200 less the price of 150. Payment and life both stand although the save could not be
    // written.
    EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 50);
    EXPECT_EQ(Manager().PlayerLives, 1);
    EXPECT_FALSE(Panel()->Object().ActiveSelf());
    Run(0.6f);
    EXPECT_TRUE(BallObject().ActiveSelf());
}

TEST_F(LevelTest, NoLivesAtTheStartFailsTheRunAtOnce) {
    SceneOptions options;
    // A negative count is raised to 0 at the start. The panel is then open by 0.6 s, without the
    // two-second wait that follows a lost last life.
    options.manager = {{"PlayerLives", -2}};
    Start(options);
    EXPECT_EQ(Manager().PlayerLives, 0);
    Run(0.6f);
    EXPECT_FALSE(BallObject().ActiveSelf());
    EXPECT_TRUE(Panel()->Object().ActiveSelf());
}

TEST_F(LevelTest, PanelButtonsHandOverThroughTheLoadingScene) {
    struct Case {
        json manager;
        json objects;
        const char* button;
        const char* target;
    };
    // The arena object supplies the difficulty, from which Again picks BatSmashHardScene in the
    // last case.
    const json arena = json::array({{{"name", "BatSmashManager"},
                                     {"components", json::array({{{"type", "BatSmashManager"}, {"Difficulty", "Hard"}}})}}});
    const Case cases[] = {
        {{{"LevelNumber", 7}}, json::array(), "Next", "Level8"},
        {{{"LevelNumber", 7}}, json::array(), "Again", "Level7"},
        {{{"LevelNumber", 7}}, json::array(), "Menu", "MainMenuScene"},
        {{{"IsEndless", true}}, json::array(), "Again", "EndlessScene"},
        {{{"IsBatSmash", true}}, arena, "Again", "BatSmashHardScene"},
    };
    for (const Case& c : cases) {
        SceneOptions options;
        options.manager = c.manager;
        options.objects = c.objects;
        Start(options);
        UntilBallShown();
        // An arena run is ended here by its completion call, the level and endless runs by the
        // portal. Both must stop game time and open the panel.
        if (Manager().IsBatSmash) {
            Manager().BatSmashCompleted();
        } else {
            Portal();
        }
        ASSERT_EQ(engine->TimeScale(), 0.0f);
        FindChildButton(c.button).Click();
        EXPECT_EQ(engine->TimeScale(), 1.0f) << c.button;
        EXPECT_EQ(GameGlobals::SceneToLoad.value_or(""), c.target);
        // The click just records the target and restarts time; the loading scene takes over on the
        // next frame.
        Frames(1);
        EXPECT_EQ(engine->SceneName(), "LoadingScene") << c.target;
        engine.reset();
    }
}

}  // namespace
}  // namespace leveltest
