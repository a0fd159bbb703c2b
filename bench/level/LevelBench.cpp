// Headless frames per second of Level2 (the game's own content, no rendering, the null
// audio backend, as the runner plays it) with the ball in flight: it is thrown again
// from the start every 80 frames. "realtime" is how many times faster than the 60
// frames a second of real play the frames run.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "game/ball/Ball.h"
#include "game/globals/GameGlobals.h"
#include "game/main/GameModules.h"
#include "platform/audio/AudioModule.h"
#include "platform/core/Engine.h"
#include "platform/base/Log.h"
#include "platform/gestures/GesturesModule.h"
#include "platform/physics/PhysicsModule.h"
#include "platform/physics/RigidBody2D.h"
#include "platform/data/JsonSceneLoader.h"

namespace {


void Level2WithTheBallInFlight(benchmark::State& state) {
    auto data = std::filesystem::temp_directory_path() / ("fb-level-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data);
    game::RegisterGameTypes();
    fb::Log::SetQuiet(true);
    game::GameGlobals::Initialise(data.string());
    game::GameGlobals::LoadAllData();
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = FB_CONTENT_DIR;
    config.dataDir = data.string();
    auto engine = std::make_unique<fb::Engine>(config);
    game::InstallGameSystems(*engine, fb::AudioBackendKind::Null);
    if (!engine->LoadSceneNow("Level2")) {
        state.SkipWithError("Level2 was refused");
        return;
    }
    for (int i = 0; i < 60; ++i) engine->Frame(1.0 / 60);  // the ball shows after half a second
    game::Ball* ball = engine->FindComponent<game::Ball>();
    if (!ball) {
        state.SkipWithError("no ball in Level2");
        return;
    }
    fb::GameObject& ballObject = ball->Object();
    fb::RigidBody2D& body = *ballObject.GetComponent<fb::RigidBody2D>();
    const fb::Vec3 start = ballObject.Position();
    long frame = 0;
    long airborne = 0;
    for (auto _ : state) {
        if (frame++ % 80 == 0) {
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
    engine.reset();
    std::filesystem::remove_all(data);
}
BENCHMARK(Level2WithTheBallInFlight)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
