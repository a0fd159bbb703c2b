/*
 * Prepares the content an audio test needs on disk, runs an engine over it, and turns what the
 * null backend recorded into short text lines. SetUp registers the component types and writes the
 * project file; a test then writes its recipes and calls StartEngine. The helpers below
 * StartEngine all use the engine it makes, so they need it to have run. TakeEvents and StartEngine
 * share the count of events already handed out.
 */
#include "tests/unit/audio/AudioTestSupport.h"

#include <cstdio>

#include "platform/audio/AudioModule.h"
#include "platform/camera/Camera.h"
#include "platform/base/Log.h"
#include "platform/data/JsonSceneLoader.h"

namespace fbtest {

// The release comes on top of the held length: 0.09 s held gives a clip of 0.1 s.
nlohmann::json ToneRecipe(double heldSeconds, float frequency) {
    nlohmann::json layer = {
        {"wave", "sine"}, {"frequency", frequency}, {"attack", 0.005}, {"release", 0.01}, {"length", heldSeconds}};
    return {{"layers", nlohmann::json::array({layer})}};
}

// With no attack, no release and a layer as long as the loop, nothing fades at the seam. The
// default 220 Hz over 0.5 s is 110 whole cycles, so the wave also meets itself.
nlohmann::json LoopRecipe(double seconds, float frequency) {
    nlohmann::json layer = {
        {"wave", "sine"}, {"frequency", frequency}, {"attack", 0}, {"release", 0}, {"length", seconds}};
    return {{"loop", true}, {"length", seconds}, {"layers", nlohmann::json::array({layer})}};
}

void AudioTest::SetUp() {
    EngineFixture::SetUp();
    fb::RegisterAudioTypes();
    fb::RegisterCameraTypes();
    dir.Write("content/project.json", R"({"firstScene": "Start"})");
}

void AudioTest::WriteRecipe(const std::string& name, const nlohmann::json& recipe) {
    dir.Write("content/sounds/" + name + ".json", recipe.dump(2));
}

void AudioTest::WriteScene(const std::string& name, const nlohmann::json& objects) {
    dir.Write("content/scenes/" + name + ".json", nlohmann::json{{"objects", objects}}.dump(2));
}

fb::Engine& AudioTest::StartEngine() {
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = dir / "content";
    config.dataDir = dir / "data";
    engine.reset();  // engines end in the reverse order of their making
    // The new engine has a record of its own, so the count of events taken starts over.
    taken_ = 0;
    engine = std::make_unique<fb::Engine>(config);
    fb::InstallAudio(*engine, fb::AudioBackendKind::Null);
    return *engine;
}

void AudioTest::Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame(1.0 / 60.0);
}

std::vector<std::string> AudioTest::Events() const {
    std::vector<std::string> out;
    for (const auto& r : engine->GetSystem<fb::AudioSystem>()->Recorder()->Records()) {
        char volume[32];
        std::snprintf(volume, sizeof volume, "%.2f", r.volume);
        out.push_back(std::string(fb::AudioEventName(r.event)) + " " + r.clip + " " + volume + " " + r.source);
    }
    return out;
}

std::vector<std::string> AudioTest::TakeEvents() {
    std::vector<std::string> all = Events();
    // With 3 events taken and 5 recorded, the last 2 are returned; the min keeps the start within
    // the list.
    std::vector<std::string> out(all.begin() + static_cast<long>(std::min(taken_, all.size())), all.end());
    taken_ = all.size();
    return out;
}

fb::AudioSource* AudioTest::MakeSource(const std::string& name, const std::string& clip, float volume, bool loop) {
    fb::GameObject* o = engine->CreateObject(name);
    auto* source = o->AddComponent<fb::AudioSource>();
    source->clip = {clip};
    source->volume = volume;
    source->loop = loop;
    return source;
}

}  // namespace fbtest
