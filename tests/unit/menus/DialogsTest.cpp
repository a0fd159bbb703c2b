// The settings and confirmation dialogs, the pause they share, Escape and Return.

#include <filesystem>

#include "game/globals/GameGlobals.h"
#include "game/globals/GhostSetting.h"
#include "game/level/EndGamePanel.h"
#include "game/menus/MainMenuManager.h"
#include "game/menus/OKCancelPanel.h"
#include "game/menus/SettingsPanel.h"
#include "game/scores/SocialManagerFlags.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiText.h"
#include "tests/support/BlockedSave.h"
#include "tests/unit/menus/MenusTestSupport.h"

namespace menustest {
namespace {

using game::GameGlobals;

// A scene with just the menu manager. The two dialogs are given as templates, so the manager has
// to make them itself when it starts.
json Menu() {
    return json::array({{{"name", "MainMenuManager"},
                         {"components", json::array({{{"type", "MainMenuManager"},
                                                      {"SettingsDialog", {{"template", "SettingsPanel"}}},
                                                      {"OKCancelDialog", {{"template", "OKCancelPanel"}}}}})}}});
}

class DialogsTest : public MenusTest {
protected:
    // Run this first in a test that uses the two pointers. The dialogs are hidden at this point,
    // so Find has to reach inactive objects as well.
    void StartMenu() {
        Start(Menu());
        settings = Find<game::SettingsPanel>();
        quit = Find<game::OKCancelPanel>();
        ASSERT_TRUE(settings && quit);
    }
    std::string Text(const fb::Ref<fb::UiText>& t) { return t->text; }
    float MusicVolume() { return Object("GlobalMusic")->GetComponent<fb::AudioSource>()->volume; }

    game::SettingsPanel* settings = nullptr;
    game::OKCancelPanel* quit = nullptr;
};

TEST_F(DialogsTest, TheMainMenuLoadsTheRecordsAndMakesBothDialogsHiddenUnderTheCanvas) {
    StartMenu();
    EXPECT_EQ(GameGlobals::Levels.size(), 20u);
    EXPECT_TRUE(std::filesystem::exists(dir / "data/Si.dat"));
    // The casts to the common base let two different panel types stand in one list.
    for (fb::Component* d : {static_cast<fb::Component*>(settings), static_cast<fb::Component*>(quit)}) {
        EXPECT_EQ(d->Object().Parent(), Object("Canvas"));
        EXPECT_FALSE(d->Object().ActiveSelf());
    }
    EXPECT_EQ(engine->TimeScale(), 1.0f);
    EXPECT_TRUE(TouchLayerOn());
}

TEST_F(DialogsTest, PanelsShareOnePauseWhateverOrderTheyCloseIn) {
    StartMenu();
    // Both closing orders are tried. A panel that simply set the time scale back on closing would
    // pass neither: the game would run again with the other panel still open.
    for (bool settingsFirst : {true, false}) {
        settings->Show();
        quit->Show("?");
        (settingsFirst ? static_cast<void>(settings->Hide()) : quit->Hide());
        EXPECT_EQ(engine->TimeScale(), 0.0f) << "one panel is still open";
        EXPECT_FALSE(TouchLayerOn());
        (settingsFirst ? quit->Hide() : settings->Hide());
        EXPECT_EQ(engine->TimeScale(), 1.0f);
        EXPECT_TRUE(TouchLayerOn());
    }
    // Hiding a closed panel under an open one changes nothing.
    quit->Show("?");
    settings->Hide();
    EXPECT_EQ(engine->TimeScale(), 0.0f);
    quit->Show("again");  // a second show only replaces the text
    // One Hide is enough after two shows in a row, so showing an open panel again must not add a
    // second hold on the pause.
    quit->Hide();
    EXPECT_EQ(engine->TimeScale(), 1.0f);
    EXPECT_EQ(Text(quit->PanelText), "again");
}

TEST_F(DialogsTest, ADialogOverTheEndOfRunPanelLeavesTheGamePausedUnderThePanel) {
    // The template is written before the menu starts and holds nothing but the component, so the
    // panel has to cope without any widgets bound to it.
    dir.Write("content/templates/TestEndPanel.json",
              json{{"name", "EndPanel"}, {"components", json::array({{{"type", "EndGamePanel"}}})}}.dump());
    StartMenu();
    GameGlobals::BuildLevelsInfo();
    auto* end = engine->Instantiate(fb::TemplateRef{"TestEndPanel"})->GetComponent<game::EndGamePanel>();
    end->ShowLevelEnd("x", 1, false, 0);
    quit->Show("?");
    quit->Hide();
    // The end panel was open before the question and still is, so closing the question may release
    // neither the time scale nor the touch layer. Both come back when the end panel itself is
    // hidden.
    EXPECT_EQ(engine->TimeScale(), 0.0f);
    EXPECT_FALSE(TouchLayerOn());
    end->Hide();
    EXPECT_EQ(engine->TimeScale(), 1.0f);
    EXPECT_TRUE(TouchLayerOn());
}

TEST_F(DialogsTest, APanelRestoresTheTimeScaleOfItsCreation) {
    StartMenu();
    // Set after the panels were made, when the scale was 1. Closing goes back to that 1 and not to
    // the 0.5 in force just before Show.
    engine->SetTimeScale(0.5f);
    quit->Show("?");
    quit->Hide();
    EXPECT_EQ(engine->TimeScale(), 1.0f);
}

TEST_F(DialogsTest, EscapeOpensTheQuitQuestionAndThenCancelsIt) {
    StartMenu();
    Key("escape");
    EXPECT_TRUE(quit->Object().ActiveSelf());
    EXPECT_EQ(Text(quit->PanelText), "Do you really want\nto quit?");
    EXPECT_EQ(engine->TimeScale(), 0.0f);
    // The menu and the open panel both listen for this key, but one press may be used just once.
    // Otherwise the panel would close and the menu would ask again at once.
    Key("escape");  // the open panel's Cancel
    EXPECT_FALSE(quit->Object().ActiveSelf());
    EXPECT_EQ(engine->TimeScale(), 1.0f);
    // Under the settings dialog Escape cancels it and the menu asks nothing.
    settings->Show();
    Key("escape");
    EXPECT_FALSE(settings->Object().ActiveSelf());
    EXPECT_FALSE(quit->Object().ActiveSelf());
    EXPECT_EQ(engine->TimeScale(), 1.0f);
}

TEST_F(DialogsTest, ReturnOnTheQuitQuestionQuitsWithBye) {
    StartMenu();
    Key("escape");
    // Throws away what was logged so far, so the "BYE!" found below has to come from the Return
    // key.
    fb::Log::TakeCaptured();
    Key("return");
    // Quitting is a request noted on the engine, which is why the test can go on and look at the
    // exit code and the closed panel.
    EXPECT_TRUE(engine->QuitRequested());
    EXPECT_EQ(engine->ExitCode(), 0);
    EXPECT_THAT(fb::Log::TakeCaptured(), ::testing::Contains("BYE!"));
    EXPECT_FALSE(quit->Object().ActiveSelf());
}

TEST_F(DialogsTest, SlidersPreviewLiveAndCancelPutsValuesAndMusicBack) {
    StartMenu();
    // Set before Show, because opening the dialog copies the settings into the sliders and those
    // are the values that Cancel goes back to.
    GameGlobals::GameSettings.MusicVolume = 80;
    GameGlobals::GameSettings.SFXVolume = 100;
    settings->Show();
    EXPECT_EQ(Text(settings->MusicVolumeText), "80");
    EXPECT_EQ(Text(settings->SFXVolumeText), "100");  // the slider already stood there: written all the same
    // Each slider move writes the text, the setting and the playing music at once: 0.3 gives "30",
    // 30 and a source volume of 0.3, all before Apply.
    settings->MusicVolumeSlider->SetValue(0.3f);
    settings->SFXVolumeSlider->SetValue(0.125f);
    EXPECT_EQ(Text(settings->MusicVolumeText), "30");
    EXPECT_EQ(GameGlobals::GameSettings.MusicVolume, 30);
    EXPECT_FLOAT_EQ(MusicVolume(), 0.3f);
    // 0.125 is 12.5 percent, a half, and halves go to the even neighbour, so the setting becomes
    // 12 and not 13.
    EXPECT_EQ(GameGlobals::GameSettings.SFXVolume, 12);
    settings->CancelButton->Click();
    EXPECT_EQ(GameGlobals::GameSettings.MusicVolume, 80);
    EXPECT_EQ(GameGlobals::GameSettings.SFXVolume, 100);
    // Putting the setting back is not enough: the music already playing was turned down by the
    // preview and has to return to 80 / 100 = 0.8 as well.
    EXPECT_FLOAT_EQ(MusicVolume(), 0.8f);
    EXPECT_FALSE(settings->Object().ActiveSelf());
    EXPECT_EQ(engine->TimeScale(), 1.0f);
}

TEST_F(DialogsTest, VolumesRoundHalvesToEven) {
    const struct {
        // 0.125 and 0.375 are exact in binary, so 12.5 and 37.5 are true halves and go to 12 and
        // 38. 0.304 and 0.306 lie on either side of a half and round the ordinary way.
        float value;
        int volume;
    } cases[] = {{0.125f, 12}, {0.375f, 38}, {0.0f, 0}, {1.0f, 100}, {0.304f, 30}, {0.306f, 31}};
    for (const auto& c : cases) EXPECT_EQ(game::SettingsPanel::VolumeOf(c.value), c.volume) << c.value;
}

TEST_F(DialogsTest, ApplyKeepsAnAcceptedNameAndWritesBothFiles) {
    StartMenu();
    settings->Show();
    settings->MusicVolumeSlider->SetValue(0.3f);
    settings->NameInputField->SetText("Ann");
    // Both files are deleted while the dialog is open, so if they can be loaded later, Apply must
    // have written them.
    std::filesystem::remove(dir / "data/Si.dat");
    std::filesystem::remove(dir / "data/Pi.dat");
    settings->ApplyButton->Click();
    EXPECT_FALSE(settings->Object().ActiveSelf());
    EXPECT_EQ(engine->TimeScale(), 1.0f);
    EXPECT_TRUE(game::SocialManagerFlags::Synchronise_UserName);
    // The values in memory are wiped, so the 30 and "Ann" checked below can come from nowhere but
    // the files.
    GameGlobals::GameSettings = {};
    GameGlobals::PlayerData = {};
    ASSERT_TRUE(GameGlobals::LoadSettingsInfo());
    ASSERT_TRUE(GameGlobals::LoadPlayerInfo());
    EXPECT_EQ(GameGlobals::GameSettings.MusicVolume, 30);
    EXPECT_EQ(GameGlobals::PlayerData.PlayerName, "Ann");
}

TEST_F(DialogsTest, ReturnAppliesTheSettingsAndEscapeCancelsThem) {
    StartMenu();
    settings->Show();
    settings->NameInputField->SetText("Bo");
    Key("return");
    EXPECT_FALSE(settings->Object().ActiveSelf());
    EXPECT_EQ(GameGlobals::PlayerData.PlayerName, "Bo");
    settings->Show();
    // Typed but never applied: Escape has to drop "Cy" and leave "Bo" from the earlier Return.
    settings->NameInputField->SetText("Cy");
    Key("escape");
    EXPECT_FALSE(settings->Object().ActiveSelf());
    EXPECT_EQ(GameGlobals::PlayerData.PlayerName, "Bo");
}

TEST_F(DialogsTest, ApplyRefusesNamesTheScoreServiceWouldRefuse) {
    StartMenu();
    GameGlobals::PlayerData.PlayerName = "Old";
    // Written straight into the field: typing would already drop control characters and cut at 20.
    for (const char* name : {"", "   ", "123456789012345678901", "A\xE2\x80\xAE" "B", "\xE2\x80\x8B", "A\tB"}) {
        // Every pass starts from a closed dialog, thanks to the Hide at its end. The number string
        // has 21 characters, one more than the 20 that typing lets through.
        settings->Show();
        settings->NameInputField->text = name;
        settings->ApplyButton->Click();
        EXPECT_TRUE(settings->Object().ActiveSelf()) << name;
        EXPECT_EQ(engine->TimeScale(), 0.0f);
        EXPECT_EQ(GameGlobals::PlayerData.PlayerName, "Old");
        EXPECT_FALSE(Text(settings->StatusText).empty());
        // The flag asks for the name to be passed on to the score service, so a refused name must
        // not raise it.
        EXPECT_FALSE(game::SocialManagerFlags::Synchronise_UserName);
        settings->Hide();
    }
}

TEST_F(DialogsTest, AFailedSaveKeepsTheDialogOpenAndTheOldName) {
    StartMenu();
    GameGlobals::PlayerData.PlayerName = "Old";
    fbtest::BlockSaves(dir / "data/Pi.dat");  // the save's temporary file cannot be made
    settings->Show();
    settings->NameInputField->SetText("New");
    settings->ApplyButton->Click();
    EXPECT_TRUE(settings->Object().ActiveSelf());
    // The new name may not stay in memory when the file could not be written, or the game would
    // show a name that is lost at the next start.
    EXPECT_EQ(GameGlobals::PlayerData.PlayerName, "Old");
    EXPECT_THAT(Text(settings->StatusText), ::testing::HasSubstr("Could not save"));
    EXPECT_FALSE(game::SocialManagerFlags::Synchronise_UserName);
    fbtest::UnblockSaves(dir / "data/Pi.dat");
    // The dialog still holds "New" in its field, so pressing Apply again is all it takes once the
    // file can be written.
    settings->ApplyButton->Click();
    EXPECT_FALSE(settings->Object().ActiveSelf());
    EXPECT_EQ(GameGlobals::PlayerData.PlayerName, "New");
}

TEST_F(DialogsTest, TheShotGhostToggleIsKeptOnApplyAndPutBackOnCancel) {
    StartMenu();
    const std::string data = dir / "data";
    // The setting is held in memory between calls. Forgetting it makes the next question go to the
    // file, so a value left by another test cannot answer here.
    game::GhostSetting::Forget();
    fb::Toggle& ghost = *settings->GhostToggle.get();
    settings->Show();
    EXPECT_TRUE(ghost.isOn) << "on until turned off";
    ghost.Click();
    settings->NameInputField->SetText("Ann");
    // Unlike the volume sliders, the toggle has no live preview: flipping it leaves the setting
    // alone until Apply.
    EXPECT_TRUE(game::GhostSetting::Shown(data)) << "nothing changes before Apply";
    settings->ApplyButton->Click();
    EXPECT_FALSE(settings->Object().ActiveSelf());
    EXPECT_FALSE(game::GhostSetting::Shown(data));
    // Forgotten again on purpose, so that the next answer is read from the file and not from what
    // Apply left in memory.
    game::GhostSetting::Forget();
    EXPECT_FALSE(game::GhostSetting::Shown(data)) << "in the file";

    settings->Show();
    EXPECT_FALSE(ghost.isOn);
    ghost.Click();
    settings->CancelButton->Click();
    EXPECT_FALSE(game::GhostSetting::Shown(data));
    // Opening the dialog again must show the stored value, not the position in which the cancelled
    // click left the toggle.
    settings->Show();
    EXPECT_FALSE(ghost.isOn);

    // A failed save keeps the dialog open and says so; the value is put back by Cancel.
    fbtest::BlockSaves(dir / "data/ghost.json");
    // Flips the toggle from off to on, a change that cannot be saved. After the failed Apply and
    // the Cancel, the setting must still be off.
    ghost.Click();
    settings->ApplyButton->Click();
    EXPECT_TRUE(settings->Object().ActiveSelf());
    EXPECT_THAT(Text(settings->StatusText), ::testing::HasSubstr("Could not save"));
    settings->CancelButton->Click();
    EXPECT_FALSE(game::GhostSetting::Shown(data));
    // Clears the remembered value for the tests that follow, since it does not belong to the
    // engine and would outlive this one.
    game::GhostSetting::Forget();
}

}  // namespace
}  // namespace menustest
