// World buttons under the UI, the main menu's and the arena menu's routing, the back button.

#include "game/globals/GameGlobals.h"
#include "game/menus/BackButton.h"
#include "game/menus/BatSmashMenuManager.h"
#include "game/menus/MainMenuButton.h"
#include "game/menus/MainMenuManager.h"
#include "game/menus/MenuCameraFit.h"
#include "platform/camera/Camera.h"
#include "game/menus/OKCancelPanel.h"
#include "game/menus/SettingsPanel.h"
#include "tests/unit/menus/MenusTestSupport.h"

namespace menustest {
namespace {

using game::GameGlobals;

// The counters live in the fixture and outlast a scene, while the subscription belongs to one
// scene's button. After each Start, a test that counts has to call Count again.
class WorldButtonsTest : public MenusTest {
protected:
    // Counts the presses of the world button named "Target".
    void Count() {
        // Takes the first MainMenuButton found, whatever its name, so the scene should hold just
        // one.
        Find<game::MainMenuButton>()->ButtonPressed.Add(
            [this](game::MainMenuButton&, const game::WorldButtonEventArgs& e) {
                ++presses;
                lastType = e.ButtonType;
            });
    }
    int presses = 0;
    GameGlobals::WorldButtonTypes lastType = GameGlobals::WorldButtonTypes::Undefined;
};

// The button spans world x -2..2 (pixels 496..784 at y 360); a UI element covers its right half.
TEST_F(WorldButtonsTest, AUiButtonOverTheWorldButtonTakesTheTapAndAPlainImageDoesNot) {
    // The cover is centred at x 740 and 100 wide, so it spans 690 to 790. A tap at 700 lands on
    // both the cover and the world button, a tap at 560 on the world button alone.
    const struct {
        const char* cover;
        float tapX;
        int worldPresses;
        int uiClicks;
    } cases[] = {
        {"Button", 700, 0, 1},  // on the covered half: only the UI button
        {"Button", 560, 1, 0},  // on the uncovered half
        {"Image", 700, 1, 0},   // an image does not block
    };
    for (const auto& c : cases) {
        json cover = {{{"type", "UiImage"}}};
        // The cover has an image in every case, so the Button component is the one difference
        // between blocking the tap and letting it through.
        if (std::string(c.cover) == "Button") cover.push_back({{"type", "Button"}});
        Start(json::array({WorldButton("Target", {0, 0}, {4, 2}, {{"type", "MainMenuButton"}, {"ButtonType", "MainMenuExit"}}),
                           {{"name", "Overlay"},
                            {"components", json::array({{{"type", "Canvas"}, {"sortOrder", 1}}})},
                            {"children", json::array({UiElement("Cover", {740, 360}, {100, 200}, cover)})}}}));
        // The count is kept over the loop and must start at zero for each scene.
        presses = 0;
        Count();
        int clicks = 0;
        // With a plain image there is no Button to subscribe to, and the clicks stay at 0.
        if (auto* b = Object("Overlay/Cover")->GetComponent<fb::Button>()) {
            b->Clicked.Add([&](fb::Button&, const fb::EventArgs&) { ++clicks; });
        }
        TapScreen({c.tapX, 360});
        EXPECT_EQ(presses, c.worldPresses) << c.cover << " at " << c.tapX;
        EXPECT_EQ(clicks, c.uiClicks) << c.cover << " at " << c.tapX;
        // The type is checked only after a press, because lastType still holds the value from an
        // earlier case otherwise.
        if (c.worldPresses) {
            EXPECT_EQ(lastType, GameGlobals::WorldButtonTypes::MainMenuExit);
        }
    }
}

TEST_F(WorldButtonsTest, AnOpenDialogBlocksWorldTapsUntilItCloses) {
    Start(json::array({WorldButton("Target", {0, 0}, {4, 2}, {{"type", "MainMenuButton"}}),
                       {{"name", "Manager"},
                        {"components", json::array({{{"type", "MainMenuManager"},
                                                     {"OKCancelDialog", {{"template", "OKCancelPanel"}}}}})}}}));
    Count();
    auto* dialog = Find<game::OKCancelPanel>();
    dialog->Show("?");
    // This point is pixel (532, 403.2), well inside the button's 4 by 2 units. The same point is
    // tapped again after closing, so the dialog is the only difference between the two taps.
    TapWorld(-1.5f, 0.6f);  // outside the dialog's card, on the button
    EXPECT_EQ(presses, 0);
    // Cancel is clicked through the UI, which must keep working while the world's touches are off.
    ClickUi("CancelButton");
    EXPECT_FALSE(dialog->Object().ActiveSelf());
    TapWorld(-1.5f, 0.6f);
    EXPECT_EQ(presses, 1);
}

// Each case loads a fresh scene with one button in the middle and follows a real tap from the
// button to the manager. Undefined and LevelButton are types that the main menu has no route for,
// so they must open neither a scene nor a dialog.
TEST_F(WorldButtonsTest, TheMainMenuRoutesEachButtonType) {
    const struct {
        const char* type;
        const char* scene;  // set in SceneToLoad; nullptr: none
        const char* dialog;  // shown; nullptr: none
    } cases[] = {
        {"MainMenuPlayLevel", "LevelsScene", nullptr}, {"MainMenuEndless", "EndlessScene", nullptr},
        {"BatSmashButton", "BatSmashScene", nullptr},  {"MainMenuSettings", nullptr, "SettingsPanel"},
        {"MainMenuExit", nullptr, "OKCancelPanel"},    {"Undefined", nullptr, nullptr},
        {"LevelButton", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        Start(json::array({WorldButton("B", {0, 0}, {4, 2}, {{"type", "MainMenuButton"}, {"ButtonType", c.type}}),
                           {{"name", "Manager"},
                            {"components", json::array({{{"type", "MainMenuManager"},
                                                         {"Buttons", {{{"object", "B"}}}},
                                                         {"SettingsDialog", {{"template", "SettingsPanel"}}},
                                                         {"OKCancelDialog", {{"template", "OKCancelPanel"}}}}})}}}));
        // SceneToLoad is static and would otherwise still name the scene of the previous case.
        GameGlobals::SceneToLoad.reset();
        TapWorld(0, 0);
        if (c.scene) {
            // SceneToLoad was set before the loading scene came, which opens it.
            EXPECT_EQ(GameGlobals::SceneToLoad.value_or(""), c.scene) << c.type;
            EXPECT_EQ(engine->SceneName(), "LoadingScene") << c.type;
            // The menu scene has been left by now, so its two dialogs are no longer there to be
            // looked up.
            continue;
        }
        EXPECT_FALSE(GameGlobals::SceneToLoad.has_value()) << c.type;
        // Both dialogs are checked each time, so opening the wrong one fails as well. The null
        // test comes first because a std::string cannot be built from a null pointer.
        EXPECT_EQ(Find<game::SettingsPanel>()->Object().ActiveSelf(), c.dialog && std::string(c.dialog) == "SettingsPanel")
            << c.type;
        EXPECT_EQ(Find<game::OKCancelPanel>()->Object().ActiveSelf(), c.dialog && std::string(c.dialog) == "OKCancelPanel")
            << c.type;
    }
}

TEST_F(WorldButtonsTest, ArenaTilesGoByTheirDifficultyAlone) {
    // Medium also carries the ButtonType MainMenuExit, which would ask to quit in the main menu.
    // Here it must still open the medium arena.
    Start(json::array({WorldButton("Easy", {-4, 0}, {2, 2}, {{"type", "BatSmashButton"}, {"Difficulty", "Easy"}}),
                       WorldButton("Medium", {0, 0}, {2, 2},
                                   {{"type", "BatSmashButton"}, {"Difficulty", "Medium"}, {"ButtonType", "MainMenuExit"}}),
                       WorldButton("Hard", {4, 0}, {2, 2}, {{"type", "BatSmashButton"}, {"Difficulty", "Hard"}}),
                       WorldButton("Stray", {0, 3}, {2, 1}, {{"type", "MainMenuButton"}}),
                       {{"name", "Manager"},
                        {"components", json::array({{{"type", "BatSmashMenuManager"},
                                                     {"Buttons", {{{"object", "Easy"}}, {{"object", "Medium"}}, {{"object", "Hard"}}}}}})}}}));
    auto* manager = Find<game::BatSmashMenuManager>();
    // A sender that is no difficulty tile is ignored.
    GameGlobals::SceneToLoad.reset();
    // Stray is not in the manager's Buttons list, so a tap would not show how the handler treats
    // it; the handler is called directly instead.
    manager->OnButtonPressed(*Object("Stray")->GetComponent<game::MainMenuButton>(), {});
    EXPECT_FALSE(GameGlobals::SceneToLoad.has_value());
    // Every tile leads to a different scene, so a name left from the previous tile cannot pass for
    // the expected one.
    for (auto [x, scene] : {std::pair{-4.0f, "BatSmashEasyScene"}, {0.0f, "BatSmashMediumScene"}, {4.0f, "BatSmashHardScene"}}) {
        TapWorld(x, 0);
        EXPECT_EQ(GameGlobals::SceneToLoad.value_or(""), scene);
        // The tap has led away from the menu, so it is loaded again to bring back the next tile.
        // The manager pointer from above must not be used after this.
        if (engine->SceneName() != "Menu") engine->LoadSceneNow("Menu");
    }
}

TEST_F(WorldButtonsTest, TheMenuCameraKeepsItsAreaOnScreenAtEveryShapeAndFollowsAResize) {
    Start(json::array());
    auto* camera = Find<fb::Camera>();
    auto* fit = camera->Object().AddComponent<game::MenuCameraFit>();
    fit->Area = {17.5f, 10.4f};  // after its creation: the next resize applies it
    // The engine starts at 1280x720, which is also the first case. Going through 640x640 first
    // makes that case a real change of size.
    engine->SetScreenSize(640, 640);
    Frames(1);
    const struct {
        int w, h;
        float size;
    } cases[] = {{1280, 720, 5.2f}, {1920, 1080, 5.2f}, {720, 1280, 15.5556f}, {1000, 1000, 8.75f}, {3000, 600, 5.2f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(fit->SizeFor(c.w, c.h), c.size, 1e-3) << c.w << "x" << c.h;
        engine->SetScreenSize(c.w, c.h);
        Frames(1);
        EXPECT_NEAR(camera->size, c.size, 1e-3) << c.w << "x" << c.h;
    }
    camera->size = 7;  // a zoom between resizes stays
    Frames(1);
    EXPECT_EQ(camera->size, 7);
}

class BackButtonTest : public MenusTest {
protected:
    // The two flags are independent: showDialog asks for a confirmation, withTemplate supplies the
    // panel to ask with. A dialog appears when both are set.
    void StartWith(bool showDialog, bool withTemplate) {
        json back = {{"type", "BackButton"}, {"NavigationTarget", "LevelsScene"}, {"ShowDialog", showDialog}};
        if (withTemplate) back["OKCancelDialog"] = {{"template", "OKCancelPanel"}};
        Start(json::array({{{"name", "Hud"},
                            {"components", json::array({{{"type", "Canvas"}}})},
                            {"children", json::array({UiElement("Back", {60, 60}, {80, 80},
                                                                {{{"type", "UiImage"}}, {{"type", "Button"}}, back})})}}}));
        GameGlobals::BuildLevelsInfo();
        // Cleared after the scene has started, so that whatever the tests find there came from the
        // back button.
        GameGlobals::SceneToLoad.reset();
    }
    bool PlayerFileWritten() { return std::filesystem::exists(dir / "data/Pi.dat"); }
};

TEST_F(BackButtonTest, AsksFirstSavingThePlayerThenOKNavigates) {
    StartWith(true, true);
    auto* dialog = Find<game::OKCancelPanel>();
    // No canvas named: the dialog goes under the button's own canvas.
    EXPECT_EQ(dialog->Object().Parent(), Object("Hud"));
    // The first Escape goes to the back button, which saves the player and opens the dialog. With
    // the dialog open, the same key cancels it.
    Key("escape");
    EXPECT_TRUE(dialog->Object().ActiveSelf());
    EXPECT_EQ(dialog->PanelText->text, "Do you really want\nto quit?");
    EXPECT_TRUE(PlayerFileWritten());
    Key("escape");  // the dialog's Cancel: play goes on
    EXPECT_FALSE(dialog->Object().ActiveSelf());
    // The open dialog pauses the game, so closing it has to bring the time scale back to 1.
    EXPECT_EQ(engine->TimeScale(), 1.0f);
    ClickUi("Back");
    EXPECT_TRUE(dialog->Object().ActiveSelf());
    // The dialog is still open from the click before, and the pause makes the button drop this
    // one.
    ClickUi("Back");  // paused: ignored
    EXPECT_FALSE(GameGlobals::SceneToLoad.has_value());
    // OK is clicked directly on the component, without a pointer. The time scale must be 1 again
    // afterwards, or the next scene would begin paused.
    dialog->OKButton->Click();
    EXPECT_EQ(GameGlobals::SceneToLoad.value_or(""), "LevelsScene");
    EXPECT_EQ(engine->TimeScale(), 1.0f);
}

TEST_F(BackButtonTest, WithoutConfirmationOrTemplateItNavigatesAtOnceWithoutSaving) {
    // The two ways to end up without a dialog: none is wanted although a template is there, or one
    // is wanted but no template is given.
    for (auto [showDialog, withTemplate] : {std::pair{false, true}, {true, false}}) {
        StartWith(showDialog, withTemplate);
        // Both rounds share one data directory, so a player file already there must go before the
        // key is pressed.
        std::filesystem::remove(dir / "data/Pi.dat");
        Key("escape");
        EXPECT_EQ(GameGlobals::SceneToLoad.value_or(""), "LevelsScene");
        EXPECT_FALSE(PlayerFileWritten());
    }
}

TEST_F(BackButtonTest, APausedGameDropsTheRequest) {
    // With neither dialog nor template the button would navigate at once, so the time scale of 0
    // is what stops it here.
    StartWith(false, false);
    engine->SetTimeScale(0);
    Key("escape");
    EXPECT_FALSE(GameGlobals::SceneToLoad.has_value());
}

}  // namespace
}  // namespace menustest
