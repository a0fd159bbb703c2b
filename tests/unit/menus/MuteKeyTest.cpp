// M mutes and unmutes music and effects: saved, heard at once, said in a toast, and not while typing.

#include <filesystem>

#include "game/globals/GameGlobals.h"
#include "game/menus/MuteKey.h"
#include "game/menus/SettingsPanel.h"
#include "game/menus/Toast.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/UiText.h"
#include "platform/ui/UiSystem.h"
#include "tests/unit/menus/MenusTestSupport.h"

namespace menustest {
namespace {

using game::GameGlobals;

// The tests check three places that must agree after a press: the settings in memory, the volume
// of the playing music source and the settings file. Volumes are whole percentages in the settings
// and 0 to 1 on the source.
class MuteKeyTest : public MenusTest {
protected:
    void StartScene(json objects = json::array()) {
        objects.push_back({{"name", "Keys"},
                           {"components", json::array({{{"type", "MuteKey"}, {"ToastTemplate", {{"template", "Toast"}}}}})}});
        Start(objects);
    }
    // The texts of the toasts on the canvas.
    std::vector<std::string> Toasts() {
        std::vector<std::string> out;
        for (game::Toast* t : Object("Canvas")->GetComponentsInChildren<game::Toast>(true)) {
            // A replaced toast may still hang under the canvas after being marked destroyed, so it
            // is left out and the list holds just what counts as showing.
            if (!t->Object().IsDestroyed()) out.push_back(t->GetComponent<fb::UiText>()->text);
        }
        return out;
    }
    float MusicSourceVolume() { return Object("GlobalMusic")->GetComponent<fb::AudioSource>()->volume; }
    // The volumes as the settings file holds them.
    std::pair<int, int> Saved() {
        // The settings in memory are wiped first, so the numbers returned come from the file. This
        // also leaves GameSettings as loaded, which matters to a test that presses M again
        // afterwards.
        GameGlobals::GameSettings = {};
        EXPECT_TRUE(GameGlobals::LoadSettingsInfo());
        return {GameGlobals::GameSettings.MusicVolume, GameGlobals::GameSettings.SFXVolume};
    }
    // Deleting the file before a press makes a later successful load proof that this press saved.
    // A file that does not exist is no error for remove.
    void RemoveSettingsFile() { std::filesystem::remove(dir / "data/Si.dat"); }
};

TEST_F(MuteKeyTest, MTwiceSilencesBothAndPutsTheVolumesBackSavingEachTime) {
    GameGlobals::GameSettings.MusicVolume = 40;
    GameGlobals::GameSettings.SFXVolume = 70;
    StartScene();
    RemoveSettingsFile();
    Key("m");
    EXPECT_EQ(MusicSourceVolume(), 0.0f) << "the music follows at once";
    EXPECT_EQ(Saved(), std::make_pair(0, 0));

    RemoveSettingsFile();
    // Saved() has just reloaded 0 and 0, so the 40 and 70 cannot come from GameSettings; they must
    // have been kept apart from it when M muted.
    Key("m");
    EXPECT_FLOAT_EQ(MusicSourceVolume(), 0.4f);
    EXPECT_EQ(Saved(), std::make_pair(40, 70));
}

TEST_F(MuteKeyTest, UnmutingWithNothingKeptGivesFullVolume) {
    GameGlobals::GameSettings.MusicVolume = 55;
    GameGlobals::GameSettings.SFXVolume = 55;
    // Toggle is static and works before a scene is started. It returns true when the sound is now
    // muted and false when it is back on.
    EXPECT_TRUE(game::MuteKey::Toggle());
    EXPECT_FALSE(game::MuteKey::Toggle());
    EXPECT_EQ(GameGlobals::GameSettings.MusicVolume, 55) << "the kept volumes";
    // Muted in an earlier run of the game (or by both sliders): the file holds 0 and 0 and
    // nothing was kept here.
    GameGlobals::GameSettings.MusicVolume = 0;
    // The 55s were handed back by the second Toggle, so they no longer count as kept. With both
    // volumes at 0 the next press must give 100, not the old 55.
    GameGlobals::GameSettings.SFXVolume = 0;
    StartScene();
    Key("m");
    EXPECT_EQ(GameGlobals::GameSettings.MusicVolume, 100);
    EXPECT_EQ(GameGlobals::GameSettings.SFXVolume, 100);
    EXPECT_EQ(MusicSourceVolume(), 1.0f);
}

TEST_F(MuteKeyTest, MWhileTypingANameIsALetterOfTheName) {
    GameGlobals::GameSettings.MusicVolume = 80;
    StartScene(json::array({{{"name", "MainMenuManager"},
                             {"components", json::array({{{"type", "MainMenuManager"},
                                                          {"SettingsDialog", {{"template", "SettingsPanel"}}},
                                                          {"OKCancelDialog", {{"template", "OKCancelPanel"}}}}})}}}));
    auto* settings = Find<game::SettingsPanel>();
    ASSERT_TRUE(settings);
    settings->Show();
    // Focus is set directly on the name field, without a tap, so the key press below is the one
    // input under test.
    engine->GetSystem<fb::UiSystem>()->SetFocus(settings->NameInputField.get());
    RemoveSettingsFile();
    Key("m");
    EXPECT_EQ(GameGlobals::GameSettings.MusicVolume, 80);
    // With the file removed beforehand, its absence shows that the ignored press saved nothing
    // either.
    EXPECT_FALSE(std::filesystem::exists(dir / "data/Si.dat"));

    // The panel is still open; only the focus is gone. The same key now mutes, which shows that
    // typing held it back and not the open dialog.
    engine->GetSystem<fb::UiSystem>()->SetFocus(nullptr);
    Key("m");
    EXPECT_EQ(GameGlobals::GameSettings.MusicVolume, 0);
}

// One toast at a time says which way M went; it fades by itself, also under a pause.
TEST_F(MuteKeyTest, EachPressSaysWhichWayInOneToastThatFadesEvenWhilePaused) {
    StartScene();
    Key("m");
    // Comparing the whole list checks the text and also that exactly one toast is there.
    EXPECT_EQ(Toasts(), std::vector<std::string>{game::MuteKey::MUTED_TEXT});
    Key("m");
    EXPECT_EQ(Toasts(), std::vector<std::string>{game::MuteKey::UNMUTED_TEXT}) << "the new one replaces the old";
    // With the time scale at 0 scaled time stands still, so the toast must run on real frame time.
    // 60 frames of 1/60 s make one second, when it still shows; 120 more make three, by which it
    // has gone.
    engine->SetTimeScale(0);
    Frames(60);
    EXPECT_EQ(Toasts().size(), 1u) << "still showing a second later";
    Frames(120);
    EXPECT_TRUE(Toasts().empty());
}

}  // namespace
}  // namespace menustest
