// The music and effects players across scene changes, the two play operations at
// the saved volumes, and ambient fall-off, all through the null backend's record.

#include "game/audio/AmbientSoundSource.h"
#include "game/audio/GameAudioModule.h"
#include "game/audio/GlobalMusic.h"
#include "game/audio/GlobalSound.h"
#include "game/audio/GlobalSoundPlayer.h"
#include "game/globals/GameGlobals.h"
#include "platform/base/Log.h"
#include "tests/unit/audio/AudioTestSupport.h"

namespace fbtest {
namespace {

using game::GameGlobals;
using game::GlobalMusic;
using game::GlobalSound;
using game::GlobalSoundPlayer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A scene with a music object playing `tune` at `volume`, an effects player whose
// refusal sound is `errorSound`, and the main camera. `sourceFirst` lists the audio
// source before the player component on both objects.
nlohmann::json PlayersScene(const std::string& tune, float volume, const std::string& errorSound,
                            bool sourceFirst = false) {
    // The outer "clip" is the field of the source and the inner one marks the value as a reference
    // to a clip.
    nlohmann::json musicSource = {{"type", "AudioSource"}, {"clip", {{"clip", tune}}}, {"loop", true}, {"volume", volume}};
    nlohmann::json music = {{"type", "GlobalMusic"}};
    nlohmann::json effects = {{"type", "GlobalSound"}, {"ErrorSound", {{"clip", errorSound}}}};
    nlohmann::json effectsSource = {{"type", "AudioSource"}};
    // Puts the two components in the array in the order asked for, so the tests cover a player
    // that comes before its source and one that comes after it.
    auto pair = [&](const nlohmann::json& player, const nlohmann::json& source) {
        return sourceFirst ? nlohmann::json::array({source, player}) : nlohmann::json::array({player, source});
    };
    return nlohmann::json::array({
        {{"name", "Music"}, {"components", pair(music, musicSource)}},
        {{"name", "Effects"}, {"components", pair(effects, effectsSource)}},
        {{"name", "Main Camera"}, {"position", {0, 0, -10}}, {"components", nlohmann::json::array({{{"type", "Camera"}}})}},
    });
}

// The scenes differ just where the tests look. Menu and SameMusic share TuneA but not the volume,
// the refusal sound or the component order. OtherMusic has another tune and Quiet has no players
// at all.
class GameAudioTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        game::RegisterGameAudioTypes();
        // The settings are static and outlive a test, so they are reset here and again in
        // TearDown. Otherwise a volume set by one test would carry over to the next.
        GameGlobals::GameSettings = {};
        WriteRecipe("TuneA", LoopRecipe(1.0, 220));
        WriteRecipe("TuneB", LoopRecipe(1.0, 330));
        WriteRecipe("Hum", LoopRecipe(0.5, 60));
        WriteRecipe("Beep", ToneRecipe(0.2));
        WriteRecipe("Refuse", ToneRecipe(0.2, 150));
        WriteScene("Menu", PlayersScene("TuneA", 0.7f, "Refuse"));
        WriteScene("SameMusic", PlayersScene("TuneA", 0.3f, "Beep", true));
        WriteScene("OtherMusic", PlayersScene("TuneB", 0.2f, "Beep"));
        WriteScene("Quiet", nlohmann::json::array({{{"name", "Nothing"}}}));
        // Comes last, once the types are registered and the recipes and scenes are written.
        StartEngine();
    }
    void TearDown() override {
        GameGlobals::GameSettings = {};
        AudioTest::TearDown();
    }
    // A failed ASSERT leaves only this helper, so the test that called it carries on after the
    // failure.
    void Load(const std::string& scene) { ASSERT_TRUE(engine->LoadSceneNow(scene)); }
};

TEST_F(GameAudioTest, FirstMusicPlayerPlaysAtItsSourcesOwnVolumeAndOutlivesScenes) {
    GameGlobals::GameSettings.MusicVolume = 40;
    EXPECT_EQ(GlobalMusic::Instance(), nullptr);
    Load("Menu");
    // An event reads as kind, clip, volume and the name of the object that plays. The 0.70 is the
    // volume in the scene, although the saved one is 40.
    EXPECT_THAT(TakeEvents(), ElementsAre("play TuneA 0.70 Music"));  // not the saved volume yet
    GlobalMusic* live = GlobalMusic::Instance();
    ASSERT_NE(live, nullptr);

    Frames(2);
    Load("Quiet");  // a scene without music keeps it going
    Frames(2);
    EXPECT_EQ(GlobalMusic::Instance(), live);
    EXPECT_TRUE(GlobalMusic::InstanceSource()->IsPlaying());
    // No event at all means that the tune was neither stopped nor started again by the change of
    // scene.
    EXPECT_THAT(TakeEvents(), IsEmpty());
}

TEST_F(GameAudioTest, SceneWithTheSameClipKeepsTheMusicRunningUntouched) {
    Load("Menu");
    Frames(3);
    GlobalMusic* live = GlobalMusic::Instance();
    // Kept to compare at the end: the same voice must still be sounding, not a new one with the
    // same clip.
    const fb::VoiceId voice = Record().Sounding().at(0).voice;
    GameGlobals::GameSettings.MusicVolume = 40;
    TakeEvents();

    Load("SameMusic");
    Frames(3);
    EXPECT_THAT(TakeEvents(), IsEmpty());  // no restart, no volume change
    EXPECT_EQ(GlobalMusic::Instance(), live);
    // Three volumes could have ended up here: 0.7 from Menu, 0.3 from SameMusic and 0.4 from the
    // settings. Only the first means the source was left alone.
    EXPECT_FLOAT_EQ(live->Source()->volume, 0.7f);
    EXPECT_EQ(engine->FindComponents<GlobalMusic>().size(), 1u);  // the new music object is gone
    ASSERT_EQ(Record().Sounding().size(), 1u);
    EXPECT_EQ(Record().Sounding()[0].voice, voice);
}

TEST_F(GameAudioTest, SceneWithAnotherClipSwitchesAtOnceAtTheMusicVolume) {
    Load("Menu");
    Frames(3);
    GlobalMusic* live = GlobalMusic::Instance();
    GameGlobals::GameSettings.MusicVolume = 40;
    TakeEvents();

    // No frame runs between this and the check of the play record, so equal times show that the
    // switch happens inside the load.
    const double loadedAt = engine->Time().unscaledTime;
    Load("OtherMusic");
    // The new tune starts at 40 / 100 = 0.40, not at the 0.2 written in OtherMusic. The events
    // still name Music, as the surviving player does the playing.
    EXPECT_THAT(TakeEvents(), ElementsAre("stop TuneA 0.70 Music", "play TuneB 0.40 Music"));
    EXPECT_DOUBLE_EQ(Record().Records().back().time, loadedAt);
    EXPECT_EQ(GlobalMusic::Instance(), live);
    EXPECT_EQ(live->Source()->clip.name, "TuneB");
    // The players are counted after a frame, which gives the newcomer's object time to go.
    Frames(1);
    EXPECT_EQ(engine->FindComponents<GlobalMusic>().size(), 1u);

    GameGlobals::GameSettings.MusicVolume = 0;
    Load("Menu");
    // A music volume of 0 still starts the tune, at 0.00, so it is the current clip from then on.
    EXPECT_THAT(TakeEvents(), ElementsAre("stop TuneB 0.40 Music", "play TuneA 0.00 Music"));
}

TEST_F(GameAudioTest, FirstEffectsPlayerStaysWithItsRefusalSound) {
    Load("Menu");
    GlobalSound* live = GlobalSound::Instance();
    ASSERT_NE(live, nullptr);
    Load("SameMusic");
    Frames(1);
    EXPECT_EQ(GlobalSound::Instance(), live);
    // SameMusic's player brings "Beep", so "Refuse" shows that the newcomer's fields were not
    // copied over.
    EXPECT_EQ(live->ErrorSound.name, "Refuse");
    EXPECT_EQ(engine->FindComponents<GlobalSound>().size(), 1u);
    EXPECT_EQ(GlobalSound::InstanceSource().get(), live->Source());
}

TEST_F(GameAudioTest, PlaySoundPlaysOnceAtTheSourceVolumeTimesTheEffectsVolume) {
    Load("Menu");
    fb::Ref<fb::AudioSource> global = GlobalSound::InstanceSource();
    global->volume = 0.8f;
    // A clip of its own, different from the one played, so that a PlaySound that swapped the
    // source's clip would be caught below.
    global->clip = {"TuneB"};
    TakeEvents();
    // Empties the log so that the last check covers only the calls made in this test.
    fb::Log::TakeCaptured();

    struct Case {
        int sfx;
        const char* event;
    } cases[] = {{100, "oneshot Beep 0.80 Effects"}, {50, "oneshot Beep 0.40 Effects"}, {0, "oneshot Beep 0.00 Effects"}};
    for (const auto& c : cases) {
        // The two volumes are multiplied: 0.8 * 50 / 100 gives 0.40. At 0 the sound is still
        // started, at 0.00.
        GameGlobals::GameSettings.SFXVolume = c.sfx;
        GlobalSoundPlayer::PlaySound(global, {"Beep"});
        EXPECT_THAT(TakeEvents(), ElementsAre(c.event)) << c.sfx;
    }
    EXPECT_EQ(global->clip.name, "TuneB");  // the source's own clip and loop flag are left alone
    EXPECT_FALSE(global->loop);

    // An empty clip and a missing source are both passed over without an event or a log line, so
    // callers need not test for them.
    GlobalSoundPlayer::PlaySound(global, {});
    GlobalSoundPlayer::PlaySound(nullptr, {"Beep"});
    EXPECT_THAT(TakeEvents(), IsEmpty());
    EXPECT_THAT(fb::Log::TakeCaptured(), IsEmpty());
}

TEST_F(GameAudioTest, OneShotsInQuickSuccessionOverlap) {
    Load("Menu");
    fb::Ref<fb::AudioSource> global = GlobalSound::InstanceSource();
    GlobalSoundPlayer::PlaySound(global, {"Beep"});
    Frames(1);
    GlobalSoundPlayer::PlaySound(global, {"Refuse"});
    Frames(1);
    int effects = 0;
    // The music from Menu is sounding too, so only voices from Effects are counted. Two frames are
    // far shorter than the 0.2 s recipes, so both must still be there.
    for (const auto& v : Record().Sounding()) effects += v.source == "Effects";
    EXPECT_EQ(effects, 2);  // the second does not cut the first off
    for (const auto& r : Record().Records()) EXPECT_NE(r.event, fb::AudioEvent::Stop);
}

TEST_F(GameAudioTest, PlayLoopSoundSetsLoopClipAndVolumeOnceThenStartsFromTheBeginning) {
    Load("Menu");
    fb::AudioSource* ball = MakeSource("Ball", "", 0.9f);
    GameGlobals::GameSettings.SFXVolume = 60;
    TakeEvents();

    GlobalSoundPlayer::PlayLoopSound(ball, {"Hum"});
    EXPECT_TRUE(ball->loop);
    EXPECT_EQ(ball->clip.name, "Hum");
    // The effects volume replaces the source's own 0.9 here: 60 / 100 = 0.6. PlaySound would have
    // multiplied them to 0.54.
    EXPECT_FLOAT_EQ(ball->volume, 0.6f);
    EXPECT_THAT(TakeEvents(), ElementsAre("play Hum 0.60 Ball"));
    EXPECT_TRUE(Record().Records().back().loop);

    // A later change of the effects volume leaves the running loop as it started ...
    GameGlobals::GameSettings.SFXVolume = 20;
    Frames(3);
    EXPECT_FLOAT_EQ(Record().Sounding().back().volume, 0.6f);
    // ... but the next one-shot and the next loop start take it.
    GlobalSoundPlayer::PlaySound(GlobalSound::InstanceSource(), {"Beep"});
    GlobalSoundPlayer::PlayLoopSound(ball, {"Hum"});
    // Starting the same clip again stops the running loop first, and the stop event carries the
    // old volume of 0.60.
    EXPECT_THAT(TakeEvents(), ElementsAre("oneshot Beep 0.20 Effects", "stop Hum 0.60 Ball", "play Hum 0.20 Ball"));

    GameGlobals::GameSettings.SFXVolume = 0;
    GlobalSoundPlayer::PlayLoopSound(ball, {"Hum"});
    EXPECT_THAT(TakeEvents(), ElementsAre("stop Hum 0.20 Ball", "play Hum 0.00 Ball"));

    // How the ball ends its loop.
    ball->Stop();
    ball->loop = false;
    ball->clip = {};
    EXPECT_THAT(TakeEvents(), ElementsAre("stop Hum 0.00 Ball"));
    // The loop flag was cleared just above, so finding it still false shows that a call with an
    // empty clip returns before it changes the source.
    GlobalSoundPlayer::PlayLoopSound(ball, {});
    GlobalSoundPlayer::PlayLoopSound(nullptr, {"Hum"});
    EXPECT_THAT(TakeEvents(), IsEmpty());
    EXPECT_FALSE(ball->loop);
}

class AmbientTest : public GameAudioTest {
protected:
    // The camera at (1, 2, -10); an ambient source at `position` with a playing loop.
    fb::AudioSource* Ambient(fb::Vec3 position, float maxDistance, bool withCamera = true) {
        // The object has the name but no Camera component, and the distance is still measured from
        // it.
        if (withCamera) engine->CreateObject("Main Camera")->SetPosition({1, 2, -10});
        fb::GameObject* o = engine->CreateObject("Campfire");
        o->SetPosition(position);
        auto* source = o->AddComponent<fb::AudioSource>();
        source->clip = {"Hum"};
        source->loop = true;
        source->playOnStart = true;
        // Set once the component has been added, so the volume it gives the source on creation
        // cannot depend on this reach.
        o->AddComponent<game::AmbientSoundSource>()->MaxDistance = maxDistance;
        return source;
    }
};

TEST_F(AmbientTest, LoudnessFallsOffLinearlyWithTheTwoDimensionalDistanceToTheCamera) {
    struct Case {
        fb::Vec3 position;
        float maxDistance;
        int sfx;
        float expected;
    } cases[] = {
        {{1, 2, 5}, 6, 100, 1.0f},        // at the camera's (x, y): full, whatever the depth
        {{4, 2, 0}, 6, 100, 0.5f},        // MaxDistance / 2
        {{1, 8, 0}, 6, 100, 0.0f},        // MaxDistance
        {{11, 2, 0}, 6, 100, 0.0f},       // beyond
        {{4, 6, 0}, 6, 100, 1.0f / 6},    // (3, 4) away: 5 units
        {{4, 2, 0}, 6, 50, 0.25f},        // scaled by the effects volume
        {{1, 2, 3}, 0, 100, 1.0f},        // no reach: heard only at the camera's own position
        {{1.5f, 2, 0}, 0, 100, 0.0f},
        {{1.5f, 2, 0}, -2, 100, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << "," << c.position.y << " max " << c.maxDistance);
        // Starts a new engine for each case, so there is one camera, one campfire and one voice to
        // check.
        StartEngine();
        GameGlobals::GameSettings.SFXVolume = c.sfx;
        fb::AudioSource* source = Ambient(c.position, c.maxDistance);
        // Before any frame the distance plays no part: the volume is simply the effects volume,
        // 0.5 for a setting of 50.
        EXPECT_FLOAT_EQ(source->volume, c.sfx / 100.0f);  // set on creation
        Frames(3);                                        // start-up, then steps
        // The factor is 1 - distance / MaxDistance, and not below 0. At (4, 6) the offsets 3 and 4
        // give a distance of 5, so 1 - 5 / 6 = 1 / 6.
        EXPECT_NEAR(source->volume, c.expected, 1e-6);
        ASSERT_EQ(Record().Sounding().size(), 1u);
        // The voice already playing must follow as well, not just the field on the source.
        EXPECT_NEAR(Record().Sounding()[0].volume, c.expected, 1e-6);
    }
}

TEST_F(AmbientTest, FollowsTheCameraAndTheEffectsVolumeFromTheNextStep) {
    fb::AudioSource* source = Ambient({1, 2, 0}, 6);
    Frames(3);
    EXPECT_FLOAT_EQ(source->volume, 1.0f);
    GameGlobals::GameSettings.SFXVolume = 30;
    engine->Find("Main Camera")->SetPosition({4, 2, -10});
    // Neither change shows until a step runs.
    EXPECT_FLOAT_EQ(source->volume, 1.0f);
    // Steps are a little rarer than frames, so a single frame might hold none; two frames hold at
    // least one.
    Frames(2);
    // The camera is now 3 units away with a reach of 6, so 0.5 * 0.30 = 0.15.
    EXPECT_FLOAT_EQ(source->volume, 0.15f);
}

TEST_F(AmbientTest, WithoutAMainCameraItIsSilentAndQuiet) {
    fb::Log::TakeCaptured();
    fb::AudioSource* source = Ambient({0, 0, 0}, 6, false);
    Frames(3);
    EXPECT_FLOAT_EQ(source->volume, 0.0f);
    // The loop keeps running at volume 0 and is not stopped.
    ASSERT_EQ(Record().Sounding().size(), 1u);
    EXPECT_FLOAT_EQ(Record().Sounding()[0].volume, 0.0f);
    EXPECT_THAT(fb::Log::TakeCaptured(), IsEmpty());
}

TEST_F(GameAudioTest, MissingPlayersAreEmptyAndPlayNothing) {
    fb::Log::TakeCaptured();
    Load("Quiet");
    EXPECT_EQ(GlobalMusic::Instance(), nullptr);
    EXPECT_EQ(GlobalSound::Instance(), nullptr);
    EXPECT_FALSE(GlobalMusic::InstanceSource());
    // With no player the instance source is an empty reference, and the play calls take it as they
    // take null.
    GlobalSoundPlayer::PlaySound(GlobalSound::InstanceSource(), {"Beep"});
    GlobalSoundPlayer::PlayLoopSound(GlobalMusic::InstanceSource(), {"Hum"});
    Frames(2);
    EXPECT_THAT(Events(), IsEmpty());
    EXPECT_THAT(fb::Log::TakeCaptured(), IsEmpty());
}

TEST_F(GameAudioTest, MusicObjectWithoutASourceLeavesTheMusicAloneAndGoes) {
    // A music player with no AudioSource beside it, so it has no clip to compare or hand over.
    WriteScene("Bare", nlohmann::json::parse(R"([{"name": "Music", "components": [{"type": "GlobalMusic"}]}])"));
    Load("Menu");
    GlobalMusic* live = GlobalMusic::Instance();
    TakeEvents();
    Load("Bare");
    Frames(1);
    EXPECT_THAT(TakeEvents(), IsEmpty());
    EXPECT_EQ(GlobalMusic::Instance(), live);
    EXPECT_EQ(engine->FindComponents<GlobalMusic>().size(), 1u);
}

TEST_F(GameAudioTest, PlayersOfAnEngineThatIsGoneDoNotLinger) {
    Load("Menu");
    ASSERT_NE(GlobalMusic::Instance(), nullptr);
    // The instances are static, so they must be cleared along with the engine that owns them. If
    // they stayed, the next engine's player would find a pointer to a destroyed object and act as
    // a newcomer.
    engine.reset();
    EXPECT_EQ(GlobalMusic::Instance(), nullptr);
    EXPECT_EQ(GlobalSound::Instance(), nullptr);

    StartEngine();
    Load("OtherMusic");  // the first player of the new engine, not a hand-over
    // The volume of 0.20 is the scene's own, and no stop event comes first, which is how a first
    // player starts.
    EXPECT_THAT(TakeEvents(), ElementsAre("play TuneB 0.20 Music"));
    EXPECT_EQ(&GlobalMusic::Instance()->GetEngine(), engine.get());
}

}  // namespace
}  // namespace fbtest
