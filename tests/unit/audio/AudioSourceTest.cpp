// Audio sources through the null backend: what is played, when, at what volume and
// from where; one-shots overlapping the source's own clip; volume followed live;
// sounds ending on real time; scenes refused for clips that do not exist; and the
// mixer backend on SDL's dummy device.

#include <cstdlib>
#include <filesystem>

#include "platform/audio/AudioModule.h"
#include "platform/audio/MixerAudioBackend.h"
#include "platform/base/Log.h"
#include "platform/data/JsonSceneLoader.h"
#include "tests/unit/audio/AudioTestSupport.h"

namespace fbtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A scene of one object, "Radio", whose audio source names `clip`.
nlohmann::json Radio(const std::string& clip) {
    // The name is pasted into the JSON text unescaped, so it must hold no quote or backslash. The
    // outer array is the list that WriteScene puts under "objects".
    return nlohmann::json::parse(R"([{"name": "Radio", "components": [{"type": "AudioSource", "clip": {"clip": ")" +
                                 clip + R"("}}]}])");
}

// Starts every test with a running engine, the null backend and two clips on disk: Beep, which
// ends by itself, and Hum, a 0.5 s loop.
class AudioSourceTest : public AudioTest {
protected:
    // The base SetUp registers the types and starts log capture, so it goes first. The recipes
    // must be on disk before StartEngine.
    void SetUp() override {
        AudioTest::SetUp();
        WriteRecipe("Beep", ToneRecipe(0.09));  // 0.1 s in all
        WriteRecipe("Hum", LoopRecipe(0.5));
        StartEngine();
        Frames(1);
    }
    // Unscaled time keeps running when the time scale is 0, which makes it the clock to compare
    // recorded event times with.
    double Now() const { return engine->Time().unscaledTime; }
};

TEST_F(AudioSourceTest, PlayIsRecordedAndEndsAfterTheClipOnRealTime) {
    fb::AudioSource* source = MakeSource("Speaker", "Beep", 0.8f);
    const double started = Now();
    source->Play();
    EXPECT_TRUE(source->IsPlaying());

    engine->SetTimeScale(0);  // a paused game does not hold sounds
    Frames(5);                // 0.083 s later
    EXPECT_TRUE(source->IsPlaying());
    Frames(2);
    EXPECT_FALSE(source->IsPlaying());

    EXPECT_THAT(Events(), ElementsAre("play Beep 0.80 Speaker", "end Beep 0.80 Speaker"));
    const auto& r = Record().Records();
    EXPECT_DOUBLE_EQ(r[0].time, started);
    EXPECT_FALSE(r[0].loop);
    EXPECT_NEAR(r[1].time, started + 0.1, 1e-9);
    EXPECT_THAT(Record().Sounding(), IsEmpty());
    // Without a device the clip's length was enough: no samples were made for it.
    EXPECT_TRUE(engine->GetSystem<fb::AudioSystem>()->Clips().Describe("Beep")->samples.empty());
}

TEST_F(AudioSourceTest, LoopPlaysUntilStopped) {
    fb::GameObject* parent = engine->CreateObject("Wall");
    fb::AudioSource* source = MakeSource("Hummer", "Hum", 0.5f, true);
    // Parented before Play, so that the record names the source by its path, "Wall/Hummer".
    source->Object().SetParent(parent);
    source->Play();
    Frames(90);  // three times the clip
    EXPECT_TRUE(source->IsPlaying());
    source->Stop();
    // A second Stop finds nothing sounding and must add no second "stop" event.
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_THAT(Events(), ElementsAre("play Hum 0.50 Wall/Hummer", "stop Hum 0.50 Wall/Hummer"));
    EXPECT_TRUE(Record().Records()[0].loop);
    // 90 frames of 1/60 s are 1.5 s.
    EXPECT_NEAR(Record().Records()[1].time, Record().Records()[0].time + 1.5, 1e-9);
}

TEST_F(AudioSourceTest, OneShotsOverlapEachOtherAndTheSourcesOwnClip) {
    fb::AudioSource* source = MakeSource("Global", "Hum", 0.8f, true);
    source->Play();
    // A one-shot's scale multiplies the source's volume: 0.8 * 0.5 gives the 0.40 in the events
    // below.
    source->PlayOneShot({"Beep"}, 0.5f);
    Frames(1);
    source->PlayOneShot({"Beep"}, 0.5f);
    // The loop and two Beeps. The first Beep is only one frame (0.017 s) into its 0.1 s, so it
    // still counts.
    EXPECT_EQ(Record().Sounding().size(), 3u);
    EXPECT_EQ(source->clip.name, "Hum");  // a one-shot leaves the clip and the loop flag alone
    EXPECT_TRUE(source->loop);

    // Play on a source that is already playing records a stop and then a play, so the number of
    // sounds stays at three.
    source->Play();  // restarts the source's own clip; the one-shots go on
    EXPECT_THAT(Events(), ElementsAre("play Hum 0.80 Global", "oneshot Beep 0.40 Global", "oneshot Beep 0.40 Global",
                                      "stop Hum 0.80 Global", "play Hum 0.80 Global"));
    EXPECT_EQ(Record().Sounding().size(), 3u);

    source->Stop();  // ends everything the source plays
    EXPECT_THAT(Record().Sounding(), IsEmpty());
}

TEST_F(AudioSourceTest, VolumeIsFollowedLiveAndKeptWithinZeroToOne) {
    fb::AudioSource* source = MakeSource("Speaker", "Hum", 1.0f, true);
    source->Play();
    // Starts at 1.0 * 0.5 = 0.5. Hum lasts 0.5 s and the test runs three frames, so this one-shot
    // is still sounding at the last check.
    source->PlayOneShot({"Hum"}, 0.5f);  // a loop's clip, played once
    auto volumes = [&] {
        std::vector<float> out;
        // The checks below rely on the order of Sounding: the source's own clip first, then the
        // one-shot started after it.
        for (const auto& v : Record().Sounding()) out.push_back(v.volume);
        return out;
    };
    source->volume = 0.25f;
    EXPECT_THAT(volumes(), ElementsAre(1.0f, 0.5f));  // carried over at the end of the frame
    Frames(1);
    // The one-shot keeps its own scale of 0.5 as the source changes: 0.25 * 0.5 = 0.125.
    EXPECT_THAT(volumes(), ElementsAre(0.25f, 0.125f));
    source->volume = 3.0f;
    Frames(1);
    // The source's volume is limited to 1 before the one-shot's scale is applied. Limiting only
    // the product would give min(3 * 0.5, 1) = 1 for the second value, not 0.5.
    EXPECT_THAT(volumes(), ElementsAre(1.0f, 0.5f));
    source->volume = -1.0f;
    Frames(1);
    // Volume 0 mutes the sounds but does not stop them: both are still listed.
    EXPECT_THAT(volumes(), ElementsAre(0.0f, 0.0f));
}

TEST_F(AudioSourceTest, DisablingDeactivatingOrDestroyingTheSourceStopsItsSounds) {
    fb::AudioSource* a = MakeSource("A", "Hum", 1, true);
    fb::AudioSource* b = MakeSource("B", "Hum", 1, true);
    fb::AudioSource* c = MakeSource("C", "Hum", 1, true);
    a->Play();
    b->Play();
    c->Play();
    // Drops the three "play" events, so the checks below see the stops alone.
    TakeEvents();

    a->SetEnabled(false);
    a->Play();  // a disabled source plays nothing
    b->Object().SetActive(false);
    // Destroying takes effect in the next frame, unlike disabling and deactivating, which stop the
    // sound at once. That is why C's stop is missing from the first check and appears after
    // Frames(1).
    engine->Destroy(&c->Object());
    EXPECT_THAT(TakeEvents(), ElementsAre("stop Hum 1.00 A", "stop Hum 1.00 B"));
    Frames(1);
    EXPECT_THAT(TakeEvents(), ElementsAre("stop Hum 1.00 C"));
    EXPECT_THAT(Record().Sounding(), IsEmpty());
}

TEST_F(AudioSourceTest, SceneSourceWithPlayOnStartBeginsAtStartUpAndAgainWhenReEnabled) {
    WriteScene("Room", nlohmann::json::parse(R"([{"name": "Radio", "components": [{"type": "AudioSource",
        "clip": {"clip": "Hum"}, "volume": 0.5, "loop": true, "playOnStart": true}]}])"));
    ASSERT_TRUE(engine->LoadSceneNow("Room"));
    // Loading alone plays nothing; playOnStart acts in the first frame after it.
    EXPECT_THAT(Events(), IsEmpty());
    Frames(1);
    EXPECT_THAT(TakeEvents(), ElementsAre("play Hum 0.50 Radio"));
    Frames(1);
    EXPECT_THAT(TakeEvents(), IsEmpty());  // once, not every frame

    fb::GameObject* radio = engine->Find("Radio");
    radio->SetActive(false);
    // No frame runs between the two calls or before the check, so both the stop and the new play
    // happen inside SetActive.
    radio->SetActive(true);
    EXPECT_THAT(TakeEvents(), ElementsAre("stop Hum 0.50 Radio", "play Hum 0.50 Radio"));
}

TEST_F(AudioSourceTest, SceneNamingAClipThatDoesNotExistIsRefused) {
    WriteScene("Bad", Radio("Nope"));
    // Empties the log first, so that the list below must be exactly the one line this load writes.
    fb::Log::TakeCaptured();
    EXPECT_FALSE(engine->LoadSceneNow("Bad"));
    EXPECT_THAT(fb::Log::TakeCaptured(),
                ElementsAre(AllOf(HasSubstr("Bad.json: /objects/0/components/0/clip"), HasSubstr("no clip named 'Nope'"))));
}

TEST_F(AudioSourceTest, UnknownClipSetInCodePlaysNothingAndIsLoggedOnce) {
    // The clip is set directly on the component, so the scene loader's check of clip names never
    // sees it.
    fb::AudioSource* source = MakeSource("Speaker", "Ghost");
    fb::Log::TakeCaptured();
    source->Play();
    // The same unknown name again, through the other call, must not log a second line.
    source->PlayOneShot({"Ghost"});
    source->PlayOneShot({});  // an empty clip: nothing, silently
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_THAT(Events(), IsEmpty());
    EXPECT_THAT(fb::Log::TakeCaptured(), ElementsAre("no clip named 'Ghost' to play"));
}

TEST_F(AudioSourceTest, RecordAsJson) {
    MakeSource("Speaker", "Beep", 0.5f)->Play();
    nlohmann::json dump = engine->GetSystem<fb::AudioSystem>()->DumpJson();
    EXPECT_EQ(dump["backend"], "null");
    ASSERT_EQ(dump["records"].size(), 1u);
    const auto& r = dump["records"][0];
    EXPECT_EQ(r["event"], "play");
    EXPECT_EQ(r["clip"], "Beep");
    // 0.5 has an exact float value, so it compares equal after the conversion to double in JSON.
    EXPECT_EQ(r["volume"], 0.5);
    EXPECT_EQ(r["loop"], false);
    EXPECT_EQ(r["source"], "Speaker");
    // No frame has run since Play, so the current time is still the time of the event.
    EXPECT_DOUBLE_EQ(r["time"].get<double>(), Now());
}

// Tools and tests that run without the audio system: sources are silent, and scene
// files are still checked against the recipes on disk.
TEST_F(AudioTest, WithoutTheAudioSystemSourcesAreSilentAndClipNamesAreStillChecked) {
    // The engine is built by hand here because StartEngine would install audio. Record and Events
    // read the audio system, so the test asks the source itself whether it plays.
    WriteRecipe("Beep", ToneRecipe(0.05));
    WriteScene("Good", Radio("Beep"));
    WriteScene("Bad", Radio("Nope"));
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = dir / "content";
    engine = std::make_unique<fb::Engine>(config);
    EXPECT_FALSE(engine->LoadSceneNow("Bad"));
    // Loads after the refusal of "Bad", so a refused scene must leave the engine able to load
    // another.
    ASSERT_TRUE(engine->LoadSceneNow("Good"));
    auto* source = engine->Find("Radio")->GetComponent<fb::AudioSource>();
    source->Play();
    source->PlayOneShot({"Beep"});
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioTest, RefusedRecipeIsLoggedAndItsClipLeftOut) {
    WriteRecipe("Beep", ToneRecipe(0.05));
    dir.Write("content/sounds/Odd.json", R"({"layers": [{"wave": "organ"}]})");
    StartEngine();
    auto& clips = engine->GetSystem<fb::AudioSystem>()->Clips();
    EXPECT_TRUE(clips.Has("Beep"));
    EXPECT_FALSE(clips.Has("Odd"));
    // Capture has run since SetUp, so this also shows that starting the engine logs nothing else.
    EXPECT_THAT(fb::Log::TakeCaptured(), ElementsAre(HasSubstr("Odd.json: /layers/0/wave: expected one of")));
}

// The mixer on SDL's dummy driver (no sound card needed): channels are taken and given back.
class MixerTest : public AudioTest {
protected:
    // The variable must be set before a test opens the mixer, as SDL picks its driver when audio
    // is opened.
    void SetUp() override {
        AudioTest::SetUp();
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // The environment belongs to the whole process, so the setting is removed before other tests
    // run.
    void TearDown() override {
        ::unsetenv("SDL_AUDIODRIVER");
        AudioTest::TearDown();
    }
};

TEST_F(MixerTest, DummyDeviceTakesAChannelPerVoiceAndStopsThem) {
    std::string error;
    auto mixer = fb::MixerAudioBackend::Open(error);
    if (!mixer) GTEST_SKIP() << "no dummy audio driver: " << error;
    auto clip = std::make_shared<fb::AudioClip>();
    clip->name = "Long";
    // 661,500 samples, which is 15 s even at 44100 Hz, so no voice can run out while the checks
    // are made.
    clip->samples.assign(22050 * 30, 1000);  // far longer than the test
    // The first member is the id that IsPlaying and Stop take below. The two shots differ in
    // nothing else, so the id alone tells them apart.
    fb::VoiceStart own{1, clip, true, 0.5f, false, &error, "Owner"};
    fb::VoiceStart shot1{2, clip, false, 1.0f, true, &error, "Owner"};
    fb::VoiceStart shot2{3, clip, false, 1.0f, true, &error, "Owner"};
    mixer->Start(own, 0);
    mixer->Start(shot1, 0);
    mixer->Start(shot2, 0);
    EXPECT_TRUE(mixer->IsPlaying(1, 0));
    EXPECT_TRUE(mixer->IsPlaying(2, 0));
    EXPECT_TRUE(mixer->IsPlaying(3, 0));
    // Stopping one shot must leave its twin sounding, though both share the clip, the pointer and
    // the name.
    mixer->Stop(2, 0);
    EXPECT_FALSE(mixer->IsPlaying(2, 0));
    EXPECT_TRUE(mixer->IsPlaying(3, 0));
    mixer->Stop(1, 0);
    // A voice started after others have stopped may take over a channel they used. The old id 1
    // must still be reported as not playing.
    fb::VoiceStart again{4, clip, true, 0.5f, false, &error, "Owner"};
    mixer->Start(again, 0);
    EXPECT_TRUE(mixer->IsPlaying(4, 0));
    EXPECT_FALSE(mixer->IsPlaying(1, 0));
}

// With a device, a clip is made at its first play, not at start-up, and kept in the data
// folder for the next start.
TEST_F(MixerTest, AClipIsMadeAtItsFirstPlayAndKeptInTheDataFolder) {
    WriteRecipe("Beep", ToneRecipe(0.09));
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = dir / "content";
    config.dataDir = dir / "data";
    engine = std::make_unique<fb::Engine>(config);
    fb::AudioSystem& audio = fb::InstallAudio(*engine, fb::AudioBackendKind::Mixer);
    if (audio.BackendKind() != fb::AudioBackendKind::Mixer) GTEST_SKIP() << "no dummy audio driver";
    const std::string kept = dir / "data/sound-cache/Beep.clip";
    EXPECT_FALSE(std::filesystem::exists(kept));
    MakeSource("Speaker", "Beep")->Play();
    EXPECT_TRUE(std::filesystem::is_regular_file(kept));
    EXPECT_FALSE(audio.Clips().Describe("Beep")->samples.empty());
}

TEST_F(MixerTest, InstallFallsBackToTheNullBackendWhenNoDeviceOpens) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // Built by hand because StartEngine would install the null backend at once, leaving nothing to
    // fall back from.
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = dir / "content";
    engine = std::make_unique<fb::Engine>(config);
    fb::Log::TakeCaptured();
    fb::AudioSystem& audio = fb::InstallAudio(*engine, fb::AudioBackendKind::Mixer);
    EXPECT_EQ(audio.BackendKind(), fb::AudioBackendKind::Null);
    EXPECT_NE(audio.Recorder(), nullptr);
    EXPECT_THAT(fb::Log::TakeCaptured(), ElementsAre(HasSubstr("no audio device")));
    // The second call returns the system already there, so its address is the same.
    EXPECT_EQ(&fb::InstallAudio(*engine, fb::AudioBackendKind::Null), &audio);  // installed once
}

}  // namespace
}  // namespace fbtest
