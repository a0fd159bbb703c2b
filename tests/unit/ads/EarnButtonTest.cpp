// The earn button in the game's own templates, driven through the test advert
// backend: polls, spacing, pausing, the notice, paying once per advert whatever
// its result or timing, and the verdict shared across buttons and scenes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "game/globals/GameGlobals.h"
#include "game/main/GameModules.h"
#include "game/menus/EarnButton.h"
#include "game/menus/Toast.h"
#include "platform/ads/AdService.h"
#include "platform/ads/TestAdBackend.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/data/JsonSceneLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiText.h"
#include "tests/support/TempDir.h"

namespace fbtest {
namespace {

using game::EarnButton;
using game::GameGlobals;
using nlohmann::json;
using Answering = fb::TestAdBackend::Answering;

// Follows the earn button from a press to the saved reward inside a running engine, with a
// scripted advert backend and a null audio backend that records what is played. Each test loads a
// small scene file written to a temporary folder, presses buttons directly, steps time by hand and
// then reads images, currency, recorded sounds and backend calls. The button's verdict, the time
// of the last advert and the player data live outside the scene, so they carry over between scenes
// and have to be reset between tests.
constexpr double kStep = 1.0 / 50;  // one physics step a frame

// Places the game's own template under a given name, overriding just its position. The list is
// spelled json::array because a brace list around a single value can be taken for that value
// itself.
json Earn(const std::string& name, float x) {
    json rect = {{"type", "RectTransform"}, {"anchoredPosition", {x, 0}}};
    return {{"template", "EarnButton"}, {"name", name}, {"components", json::array({rect})}};
}

// The effects player stands beside the canvas and not in it; the reward's sound needs it.
// `buttons` must be an array, as it becomes the canvas's children unchanged.
json Scene(const json& buttons) {
    json canvas = {{"name", "Canvas"}, {"components", json::array({json{{"type", "Canvas"}}})}, {"children", buttons}};
    return {{"objects", json::array({json{{"template", "EffectsPlayer"}}, canvas})}};
}

class EarnButtonTest : public ::testing::Test {
protected:
    // The order matters: types are registered before a scene names them, and the advert service is
    // installed and initialised before the first step, which already polls it. The currency is set
    // after LoadAllData, which could otherwise overwrite it; starting at 40, one reward makes 140.
    // Each test thus begins one step into Menu.json with the first poll done.
    void SetUp() override {
        game::RegisterGameTypes();
        fb::Log::StartCapture();
        EarnButton::ResetSharedState();
        dir.Write("Menu.json", Scene(json::array({Earn("EarnA", -200), Earn("EarnB", 200)})).dump());
        dir.Write("Next.json", Scene(json::array({Earn("EarnC", 0)})).dump());
        // Starts inactive, so its button does not run until a test opens the panel.
        json panel = {{"name", "Panel"},
                      {"active", false},
                      {"components", json::array({json{{"type", "RectTransform"}}})},
                      {"children", json::array({Earn("EarnP", 0)})}};
        dir.Write("Panel.json", Scene(json::array({panel})).dump());
        fb::EngineConfig config;
        config.loader = fb::JsonSceneLoader::Factory();
        config.contentDir = FB_CONTENT_DIR;
        config.dataDir = dir / "data";
        std::filesystem::create_directories(config.dataDir);
        engine = std::make_unique<fb::Engine>(config);
        game::InstallGameSystems(*engine, fb::AudioBackendKind::Null);
        auto backend = std::make_unique<fb::TestAdBackend>();
        ads = backend.get();
        fb::InstallAds(*engine, std::move(backend)).Initialise("earn-test", false);
        GameGlobals::Initialise(dir / "data");
        GameGlobals::LoadAllData();
        GameGlobals::PlayerData.MainCurrency = 40;
        ASSERT_TRUE(engine->LoadSceneNow(dir / "Menu.json"));
        Steps(1);
    }
    // The engine goes first, while the globals and the temporary folder still exist for whatever
    // its objects do as they end. The static verdict is then cleared so that the next test does
    // not inherit it.
    void TearDown() override {
        engine.reset();
        EarnButton::ResetSharedState();
        GameGlobals::Initialise("");
        fb::Log::TakeCaptured();
    }

    // Each frame is 0.02 s of real time. At time scale 0 the frames still run but game time stands
    // still, which the pause tests rely on.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(kStep);
    }
    // The added half rounds to the nearest step, so a quotient a hair under a whole number loses
    // none: 290 s is 14500 steps. It equals game time only at time scale 1.
    void GameSeconds(float s) { Steps(static_cast<int>(s / kStep + 0.5)); }
    // Takes a path below the canvas, such as "Panel/EarnP". The object must exist, since the
    // result is dereferenced unchecked.
    fb::GameObject& Object(const std::string& name) { return *engine->FindPath("Canvas/" + name); }
    // Calls the button directly, so neither layout nor pointer input plays a part in these tests.
    void Press(const std::string& name) { Object(name).GetComponent<fb::Button>()->Click(); }
    // Which image the button shows: "ready", "not ready", or "both"/"none" (a fault).
    std::string Shows(const std::string& name) {
        const bool ready = Object(name).FindChild("ReadyImage")->ActiveSelf();
        const bool notReady = Object(name).FindChild("NotReadyImage")->ActiveSelf();
        if (ready != notReady) return ready ? "ready" : "not ready";
        return ready ? "both" : "none";
    }
    // Counts the notices that exist at this moment directly under the canvas, and checks the
    // wording of each on the way.
    int Notices() {
        int n = 0;
        for (fb::GameObject* o : engine->Objects()) {
            if (o->Name() == "EarnButtonMessage" && o->Parent() == engine->FindPath("Canvas")) {
                EXPECT_EQ(o->GetComponent<fb::UiText>()->text, "No Ads available. Try later.");
                ++n;
            }
        }
        return n;
    }
    // The currency the player file holds.
    int SavedCurrency() {
        const int inMemory = GameGlobals::PlayerData.MainCurrency;
        // A marker no test expects: if loading left the field alone, -1 would come back and not
        // the value in memory. Just this one field is put back afterwards.
        GameGlobals::PlayerData.MainCurrency = -1;
        EXPECT_TRUE(GameGlobals::LoadPlayerInfo());
        const int saved = GameGlobals::PlayerData.MainCurrency;
        GameGlobals::PlayerData.MainCurrency = inMemory;
        return saved;
    }
    // Counts from the start of the recording, so a test with earlier sounds compares against a
    // previous count. Old records are checked against the present volume too; changing the setting
    // after a sound has played would make them fail.
    int PickUpSounds() {
        int n = 0;
        for (const fb::AudioRecord& r : engine->GetSystem<fb::AudioSystem>()->Recorder()->Records()) {
            if (r.event == fb::AudioEvent::OneShot && r.clip == "PickUp" && r.source == "GlobalSound") {
                EXPECT_FLOAT_EQ(r.volume, GameGlobals::GameSettings.SFXVolume / 100.0f) << "at the effects volume";
                ++n;
            }
        }
        return n;
    }

    TempDir dir;
    std::unique_ptr<fb::Engine> engine;
    fb::TestAdBackend* ads = nullptr;
};

TEST_F(EarnButtonTest, TheFirstStepPollsAndAPressShowsAnAdvert) {
    // The poll was made by the single step in SetUp.
    EXPECT_EQ(ads->Count("IsReady"), 1) << "one poll for both buttons";
    EXPECT_EQ(Shows("EarnA"), "ready");
    EXPECT_EQ(Shows("EarnB"), "ready");
    EXPECT_EQ(Object("EarnA").FindChild("Reward")->GetComponent<fb::UiText>()->text, "+100");

    Press("EarnA");
    EXPECT_EQ(ads->Count("Show"), 1);
    // The pressed button changes at once, within the press; the other one needs a step to catch
    // up.
    EXPECT_EQ(Shows("EarnA"), "not ready");
    Steps(1);
    EXPECT_EQ(Shows("EarnB"), "not ready") << "the other button follows the shared verdict";
    EXPECT_EQ(Notices(), 0);
}

// Whatever the advert's result, it pays exactly 100 once, saves the player file,
// then plays the pick-up sound on the effects player.
TEST_F(EarnButtonTest, EveryResultPaysOneHundredAndSaves) {
    for (fb::AdResult result : {fb::AdResult::Finished, fb::AdResult::Skipped, fb::AdResult::Failed}) {
        SCOPED_TRACE(fb::AdResultName(result));
        // Lifts the 300 s wait left by the advert of the round before, without which the second
        // press would get the notice. The reward is not reset: the rounds start from 40, 140 and
        // 240.
        EarnButton::ResetSharedState();
        ASSERT_TRUE(engine->LoadSceneNow(dir / "Menu.json"));
        Steps(1);
        ASSERT_EQ(Shows("EarnA"), "ready");
        const int before = GameGlobals::PlayerData.MainCurrency;
        const int sounds = PickUpSounds();
        ads->result = result;
        // 40 of 100 is a volume of 0.4, which PickUpSounds compares. It is set after the first
        // count, when no sound has been recorded yet, and stays the same in later rounds.
        GameGlobals::GameSettings.SFXVolume = 40;
        Press("EarnA");
        Steps(3);
        EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, before + 100);
        EXPECT_EQ(SavedCurrency(), before + 100);
        EXPECT_EQ(PickUpSounds(), sounds + 1);
    }
}

// Twice, or late after the scene (and the button) went: one payment, saved.
TEST_F(EarnButtonTest, AnAdvertPaysOnceHoweverItsResultArrives) {
    ads->answering = Answering::Twice;
    Press("EarnA");
    Steps(2);
    EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 140);

    // Without this the second press would fall within the 300 s after the first advert. The step
    // that follows polls anew, so EarnB is ready to be pressed.
    EarnButton::ResetSharedState();
    Steps(1);
    ads->answering = Answering::Late;
    Press("EarnB");
    // The scene with the pressed button is gone before the answer comes, so the payment cannot
    // depend on that button.
    ASSERT_TRUE(engine->LoadSceneNow(dir / "Next.json"));
    Steps(2);
    ads->AnswerHeld(fb::AdResult::Finished);
    // Answering again must change nothing: the total goes from 140 to 240, not to 340.
    ads->AnswerHeld(fb::AdResult::Finished);
    Steps(2);
    EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 240);
    EXPECT_EQ(SavedCurrency(), 240);
    EXPECT_EQ(PickUpSounds(), 2) << "the effects player outlives the scene";
    // The scene that shows when the reward comes says so, once.
    std::vector<std::string> toasts;
    for (game::Toast* t : engine->FindComponents<game::Toast>(true)) {
        // The search can still return toasts whose object is already destroyed; those no longer
        // show and are not counted.
        if (!t->Object().IsDestroyed()) toasts.push_back(t->GetComponent<fb::UiText>()->text);
    }
    EXPECT_EQ(toasts, std::vector<std::string>{"+100 coins"});
}

// For 300 s after an advert no poll asks the service and a press gets the notice.
TEST_F(EarnButtonTest, WithinThreeHundredSecondsThereIsOnlyTheNotice) {
    Press("EarnA");
    Steps(1);
    // Taken after the press, which asks the service itself, so that the later comparison covers
    // just the waiting time.
    const int asked = ads->Count("IsReady");
    GameSeconds(290);
    Press("EarnA");
    Press("EarnB");
    EXPECT_EQ(Notices(), 2) << "each press adds one";
    EXPECT_EQ(ads->Count("Show"), 1);
    EXPECT_EQ(ads->Count("IsReady"), asked) << "no poll and no press asked the service";
    EXPECT_EQ(Shows("EarnA"), "not ready");

    // Brings the time since the advert to about 315 s, one poll interval of 15 s beyond the wait.
    GameSeconds(25);
    EXPECT_EQ(ads->Count("IsReady"), asked + 1) << "the first poll past 300 s asks";
    EXPECT_EQ(Shows("EarnA"), "ready");
    EXPECT_EQ(Shows("EarnB"), "ready");
}

// A press with the verdict ready still asks the service; a no then is the notice.
TEST_F(EarnButtonTest, AServiceThatIsNoLongerReadyGetsTheNotice) {
    // Changed after the first poll, so the buttons still show the old "ready" when the press finds
    // out otherwise.
    ads->ready = false;
    Press("EarnA");
    EXPECT_EQ(ads->Count("Show"), 0);
    EXPECT_EQ(Notices(), 1);
    // Long enough for the next 15 s poll, which brings the shared verdict up to date for both
    // buttons.
    GameSeconds(16);
    EXPECT_EQ(Shows("EarnA"), "not ready");
    EXPECT_EQ(Shows("EarnB"), "not ready");
}

// Paused time counts for neither 15 s nor 300 s, and presses meanwhile do nothing,
// except on a button meant for a panel that pauses the game itself.
TEST_F(EarnButtonTest, PausedTimeDoesNotCount) {
    ads->ready = false;
    GameSeconds(5);
    const int asked = ads->Count("IsReady");
    engine->SetTimeScale(0);
    // These 1000 frames are 20 s of real time, more than the 15 s between polls, so a poll timed
    // by the real clock would show up here.
    Steps(1000);
    EXPECT_EQ(ads->Count("IsReady"), asked);
    ads->ready = true;
    engine->SetTimeScale(1);
    GameSeconds(9);
    EXPECT_EQ(ads->Count("IsReady"), asked) << "10 s of game time since the last poll";
    GameSeconds(7);
    ASSERT_EQ(Shows("EarnA"), "ready");

    Press("EarnA");
    const float shownAt = EarnButton::LastAdDisplay();
    Steps(1);
    engine->SetTimeScale(0);
    Steps(20000);  // 400 s of real time
    Press("EarnB");
    EXPECT_EQ(Notices(), 0) << "a press while paused is ignored";
    engine->SetTimeScale(1);
    GameSeconds(100);
    EXPECT_EQ(Shows("EarnA"), "not ready") << "only 100 s of game time since the advert";
    // One step and 100 s of steps ran unpaused, 100.02 s in all, which the tolerance of 0.1 allows
    // for. The 400 s paused must not appear in it.
    EXPECT_NEAR(engine->Time().Now() - shownAt, 100, 0.1);
}

// The end-of-run panel pauses the game as it opens: its button gets no steps, so it
// polls as it shows, and takes presses although the time scale is 0, but not while
// another panel is open over it.
TEST_F(EarnButtonTest, AButtonOnAPausingPanelPollsAsItOpens) {
    // SetUp has polled for the menu scene already. Clearing that verdict means the panel's button
    // has to ask for itself.
    EarnButton::ResetSharedState();
    ASSERT_TRUE(engine->LoadSceneNow(dir / "Panel.json"));
    const int asked = ads->Count("IsReady");
    fb::GameObject& panel = *engine->FindPath("Canvas/Panel");
    const fb::Component& pausing = *panel.GetComponent<fb::RectTransform>();
    // Opening the modal pauses the game before the panel is active. The frames that follow run
    // with its button inactive, and the count below shows that they add no poll.
    GameGlobals::OpenModal(pausing, nullptr, 1);
    Steps(5);
    panel.SetActive(true);
    Steps(1);
    EXPECT_EQ(ads->Count("IsReady"), asked + 1);
    const std::string button = "Panel/EarnP";
    EXPECT_EQ(Shows(button), "ready");

    fb::GameObject* dialog = engine->CreateObject("Dialog");
    const fb::Component& over = *dialog->AddComponent<fb::RectTransform>();
    GameGlobals::OpenModal(over, nullptr, 1);
    Press(button);
    EXPECT_EQ(ads->Count("Show"), 0) << "a dialog over the panel takes the presses";
    EXPECT_EQ(Notices(), 0);
    // Closes just the dialog. The panel's modal stays open and the time scale stays 0, so the
    // press that follows tests the button on a paused game.
    GameGlobals::CloseModal(over, nullptr, 1);

    Press(button);
    Steps(2);
    EXPECT_EQ(ads->Count("Show"), 1);
    EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 140);
    EXPECT_EQ(Shows(button), "not ready");
    EXPECT_EQ(engine->TimeScale(), 0);
}

TEST_F(EarnButtonTest, TheVerdictSurvivesASceneChange) {
    // If the new button asked the service, it would now be told no. Showing "ready" therefore
    // proves that it used the remembered verdict.
    ads->ready = false;
    ASSERT_TRUE(engine->LoadSceneNow(dir / "Next.json"));
    engine->Frame(0);  // start-up only: no physics step
    EXPECT_EQ(Shows("EarnC"), "ready") << "shown at start-up from the last poll, without asking";
    EXPECT_EQ(ads->Count("IsReady"), 1);
}

TEST_F(EarnButtonTest, AFailedSaveIsLoggedAndTheRewardStaysInMemory) {
    std::filesystem::remove(dir / "data/Pi.dat");
    // A directory in the file's place cannot be written as a file, and having something inside it
    // keeps it from simply being removed or replaced by a rename.
    std::filesystem::create_directories(dir / "data/Pi.dat/blocked");
    // Drops what was logged so far, so that the message found below comes from this press.
    fb::Log::TakeCaptured();
    Press("EarnA");
    Steps(2);
    EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 140);
    EXPECT_THAT(fb::Log::TakeCaptured(),
                ::testing::Contains(::testing::HasSubstr("the advert's reward is kept in memory only")));
    EXPECT_EQ(PickUpSounds(), 1) << "the sound plays all the same";
}

TEST_F(EarnButtonTest, WithoutAnAdvertServiceThereIsOnlyTheNotice) {
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = FB_CONTENT_DIR;
    // Takes the place of the fixture's engine, into which the backend behind `ads` was installed,
    // so `ads` must not be used from here on. This engine gets the game's systems but no
    // InstallAds call.
    engine = std::make_unique<fb::Engine>(config);
    game::InstallGameSystems(*engine, fb::AudioBackendKind::Null);
    // SetUp's poll left a "ready" verdict that outlives the engine. It has to go, or the buttons
    // would start from the answer of a service that is no longer there.
    EarnButton::ResetSharedState();
    ASSERT_TRUE(engine->LoadSceneNow(dir / "Menu.json"));
    Steps(1);
    EXPECT_EQ(Shows("EarnA"), "not ready");
    Press("EarnA");
    EXPECT_EQ(Notices(), 1);
}

}  // namespace
}  // namespace fbtest
