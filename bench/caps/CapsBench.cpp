// Scenes at the content caps (platform/data's ObjectBuilder): 4096 objects in one scene, one
// object with 32 components, a terrain path of 1024 points. Read from JSON as the game reads its
// scenes, then whole frames (update and a 1280x720 software render), to show that what the caps
// let through still plays at the frame rate (16.7 ms). And the sound recipe at its caps.
//
//   build/release/bench/caps/caps_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/audio/SoundRecipe.h"
#include "platform/audio/Synthesizer.h"
#include "platform/base/Log.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/data/JsonSceneLoader.h"
#include "platform/data/ObjectBuilder.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTypes.h"

namespace {

// The scene's JSON: a camera, the heavy object (31 sprites and a path of the most points), and
// plain objects up to the object cap, each with a small sprite when `sprites`.
std::string CapsScene(bool sprites) {
    std::string heavy = R"({"name": "Heavy", "components": [)";
    for (size_t i = 0; i + 1 < fb::ObjectBuilder::kMaxComponents; ++i) {
        heavy += R"({"type": "SpriteRenderer", "size": [0.5, 0.5], "color": [0.9, 0.4, 0.2, 0.5]}, )";
    }
    heavy += R"({"type": "TerrainPath", "closed": true, "points": [)";
    for (size_t i = 0; i < fb::ObjectBuilder::kMaxListEntries; ++i) {
        const double a = 6.283185307 * static_cast<double>(i) / static_cast<double>(fb::ObjectBuilder::kMaxListEntries);
        heavy += (i ? ", [" : "[") + std::to_string(4 * std::cos(a)) + ", " + std::to_string(3 * std::sin(a) + 0.3 * std::sin(40 * a)) + "]";
    }
    heavy += "]}]}";
    std::string text = R"({"objects": [{"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera", "size": 5}]}, )" + heavy;
    for (size_t i = 2; i < fb::ObjectBuilder::kMaxObjects; ++i) {
        const float x = -8.5f + 17.0f * static_cast<float>(i % 64) / 64.0f, y = -4.5f + 9.0f * static_cast<float>(i / 64) / 64.0f;
        text += R"(, {"name": "N", "position": [)" + std::to_string(x) + ", " + std::to_string(y) + "]";
        if (sprites) text += R"(, "components": [{"type": "SpriteRenderer", "shape": "Circle", "size": [0.12, 0.12]}])";
        text += "}";
    }
    return text + "]}";
}

std::unique_ptr<fb::Engine> StartAtTheCaps(bool sprites, const std::string& content) {
    std::filesystem::create_directories(content + "/scenes");
    std::ofstream(content + "/project.json") << R"({"firstScene": "Caps"})";
    std::ofstream(content + "/scenes/Caps.json") << CapsScene(sprites);
    fb::RegisterRenderTypes();
    fb::RegisterCameraTypes();
    fb::Log::SetQuiet(true);
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = content;
    config.screenWidth = 1280;
    config.screenHeight = 720;
    auto engine = std::make_unique<fb::Engine>(config);
    fb::InstallRendering(*engine, fb::RenderTarget::Headless());
    return engine;
}

std::string Content() { return std::filesystem::temp_directory_path() / ("fb-caps-bench-" + std::to_string(::getpid())); }

void LoadSceneAtTheCaps(benchmark::State& state) {
    const std::string content = Content();
    auto engine = StartAtTheCaps(state.range(0) != 0, content);
    for (auto _ : state) {
        if (!engine->LoadSceneNow("Caps")) state.SkipWithError("the scene at the caps was refused");
        engine->Frame(1.0 / 60);  // the scene change takes effect at the end of a frame
    }
    engine.reset();
    std::filesystem::remove_all(content);
}
BENCHMARK(LoadSceneAtTheCaps)->ArgName("sprites")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void FrameAtTheCaps(benchmark::State& state) {
    const std::string content = Content();
    auto engine = StartAtTheCaps(state.range(0) != 0, content);
    if (!engine->LoadSceneNow("Caps")) state.SkipWithError("the scene at the caps was refused");
    for (int i = 0; i < 3; ++i) engine->Frame(1.0 / 60);
    for (auto _ : state) engine->Frame(1.0 / 60);
    state.counters["objects"] = static_cast<double>(engine->Objects().size());
    engine.reset();
    std::filesystem::remove_all(content);
}
BENCHMARK(FrameAtTheCaps)->ArgName("sprites")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The busiest sound a recipe may describe: 8 tracks of 512 four-note chords, filling the 300
// voice-seconds (at 22050 Hz) a recipe may hold. Made once, when first played.
void SoundAtTheCaps(benchmark::State& state) {
    nlohmann::json recipe = {{"tempo", 400}, {"tracks", nlohmann::json::array()}};
    // 512 notes of b beats at 400 a minute, 4 voices, 8 tracks: 8 * 4 * 512 * b * 60 / 400 = 300.
    const double beats = fb::SoundRecipe::kMaxVoiceSeconds / (8 * 4 * 512 * 60.0 / 400);
    std::string notes;
    for (size_t i = 0; i < fb::SoundRecipe::kMaxNotes; ++i) {
        notes += (i % 2 ? "C4+E4+G4+B4:" : "D4+F4+A4+C5:") + std::to_string(beats).substr(0, 6) + " ";
    }
    for (size_t i = 0; i < fb::SoundRecipe::kMaxTracks; ++i) {
        recipe["tracks"].push_back({{"wave", i % 2 ? "square" : "triangle"}, {"notes", notes}, {"lowpass", 3000},
                                    {"vibratoRate", 5}, {"vibratoDepth", 0.2}});
    }
    const fb::SoundRecipe parsed = fb::SoundRecipe::Parse(recipe, "Caps.json");
    size_t samples = 0;
    for (auto _ : state) samples = fb::Synthesizer::Render(parsed, "Caps").samples.size();
    state.counters["seconds"] = static_cast<double>(samples) / 22050.0;
    state.counters["voiceSeconds"] = parsed.VoiceSeconds();
}
BENCHMARK(SoundAtTheCaps)->Unit(benchmark::kMillisecond);

// For scale: the busiest tune the game ships.
void SoundOfTheBusiestShippedTune(benchmark::State& state) {
    const fb::SoundRecipe tune = fb::SoundRecipe::Load(std::string(FB_CONTENT_DIR) + "/sounds/TuneLevel.json");
    for (auto _ : state) benchmark::DoNotOptimize(fb::Synthesizer::Render(tune, "TuneLevel").samples.size());
    state.counters["voiceSeconds"] = tune.VoiceSeconds();
}
BENCHMARK(SoundOfTheBusiestShippedTune)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
