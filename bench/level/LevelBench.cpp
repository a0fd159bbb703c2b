// Headless frames per second of every level, the Hard arena (16 bats) and the longest
// endless course (25 sections): the game's own content, no rendering, the null audio backend,
// as the runner plays it, with the ball in flight: it is thrown again from the start
// every 80 frames. "realtime" is how many times faster than the 60
// frames a second of real play the frames run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "game/ball/Ball.h"
#include "game/globals/GameGlobals.h"
#include "game/level/MainManager.h"
#include "game/objects/BatSmashManager.h"
#include "game/main/GameModules.h"
#include "platform/audio/AudioModule.h"
#include "platform/core/Engine.h"
#include "platform/base/Log.h"
#include "platform/gestures/GesturesModule.h"
#include "platform/physics/PhysicsModule.h"
#include "platform/physics/RigidBody2D.h"
#include "platform/data/JsonSceneLoader.h"

namespace {


// Runs `scene` headless with the ball thrown again from its first resting place every
// 80 frames. `prepare` runs once the ball has shown, before the measured frames.
void SceneWithTheBallInFlight(benchmark::State& state, const char* scene, int checkpoint,
                              const std::function<void(fb::Engine&)>& prepare) {
    auto data = std::filesystem::temp_directory_path() / ("fb-level-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data);
    game::RegisterGameTypes();
    fb::Log::SetQuiet(true);
    game::GameGlobals::Initialise(data.string());
    game::GameGlobals::LoadAllData();
    game::GameGlobals::PlayerData.Checkpoint = checkpoint;
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = FB_CONTENT_DIR;
    config.dataDir = data.string();
    auto engine = std::make_unique<fb::Engine>(config);
    game::InstallGameSystems(*engine, fb::AudioBackendKind::Null);
    if (!engine->LoadSceneNow(scene)) {
        state.SkipWithError("the scene was refused");
        return;
    }
    for (int i = 0; i < 60; ++i) engine->Frame(1.0 / 60);  // the ball shows after half a second
    if (prepare) prepare(*engine);
    game::Ball* ball = engine->FindComponent<game::Ball>();
    if (!ball) {
        state.SkipWithError("no ball in the scene");
        return;
    }
    fb::GameObject& ballObject = ball->Object();
    fb::RigidBody2D& body = *ballObject.GetComponent<fb::RigidBody2D>();
    const fb::Vec3 start = ballObject.Position();
    long frame = 0;
    long airborne = 0;
    for (auto _ : state) {
        if (frame++ % 80 == 0) {
            ballObject.SetActive(true);
            ballObject.SetPosition(start);
            body.SetVelocity({9, 9});
        }
        engine->Frame(1.0 / 60);
        if (!ball->IsGrounded()) ++airborne;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 60, benchmark::Counter::kIsRate);
    state.counters["airborne"] = static_cast<double>(airborne) / static_cast<double>(std::max<long>(1, frame));
    state.counters["paused"] = engine->TimeScale() == 0 ? 1 : 0;  // a run that ended measures nothing
    engine.reset();
    std::filesystem::remove_all(data);
}

// Every shipped level, LevelN.json in the content's scenes, in number order, each a
// benchmark of its own ("Level12WithTheBallInFlight"): a level added is measured too.
const bool levelsRegistered = [] {
    std::vector<int> numbers;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(FB_CONTENT_DIR) / "scenes")) {
        const std::string name = entry.path().stem().string();
        if (entry.path().extension() != ".json" || name.rfind("Level", 0) != 0 || name.size() == 5) continue;
        if (name.find_first_not_of("0123456789", 5) != std::string::npos) continue;
        numbers.push_back(std::stoi(name.substr(5)));
    }
    std::sort(numbers.begin(), numbers.end());
    for (int number : numbers) {
        const std::string scene = "Level" + std::to_string(number);
        benchmark::RegisterBenchmark((scene + "WithTheBallInFlight").c_str(),
                                     [scene](benchmark::State& state) {
                                         SceneWithTheBallInFlight(state, scene.c_str(), 1, nullptr);
                                     })
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

// The arena at its fullest: 16 bats, with the clock stopped so that the run never ends.
void HardArenaWithTheBallInFlight(benchmark::State& state) {
    SceneWithTheBallInFlight(state, "BatSmashHardScene", 1, [](fb::Engine& engine) {
        if (auto* arena = engine.FindComponent<game::BatSmashManager>()) arena->Duration = 1e9f;
    });
}
BENCHMARK(HardArenaWithTheBallInFlight)->Unit(benchmark::kMicrosecond);

// The longest course, 25 sections, with lives enough that falls never end the run (set
// after set-up, so that no icon is made for them).
void LongestCourseWithTheBallInFlight(benchmark::State& state) {
    SceneWithTheBallInFlight(state, "EndlessScene", 125, [](fb::Engine& engine) {
        if (auto* manager = engine.FindComponent<game::MainManager>()) manager->PlayerLives = 1000000;
    });
}
BENCHMARK(LongestCourseWithTheBallInFlight)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
