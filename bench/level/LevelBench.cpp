// Headless frames per second of every level, the Hard arena (16 bats) and the longest
// endless course (25 sections): the game's own content, no rendering, the null audio backend,
// as the runner plays it, with the ball in flight: it is thrown again from the start
// every 80 frames. "realtime" is how many times faster than the 60
// frames a second of real play the frames run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/ThrownBallLevel.h"
#include "game/level/MainManager.h"
#include "game/objects/BatSmashManager.h"
#include "platform/core/Engine.h"

namespace {

// Runs `scene` headless with the ball thrown again from its first resting place every
// 80 frames. `prepare` runs once the ball has shown, before the measured frames.
void SceneWithTheBallInFlight(benchmark::State& state, const char* scene, int checkpoint,
                              const std::function<void(fb::Engine&)>& prepare) {
    const auto opened = bench::ThrownBallLevel::Open(state, scene, checkpoint, prepare);
    if (!opened) return;
    bench::ThrownBallLevel& level = *opened;
    for (auto _ : state) level.Frame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 60, benchmark::Counter::kIsRate);
    state.counters["airborne"] = static_cast<double>(level.Airborne()) / static_cast<double>(std::max<long>(1, level.Frames()));
    state.counters["paused"] = level.Engine().TimeScale() == 0 ? 1 : 0;  // a run that ended measures nothing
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

// Level1 with N more coins, hovering (they bob and pulse, as every coin does) in a
// grid above the level, out of the ball's way: the frame should grow with N, no faster.
void CoinsWithTheBallInFlight(benchmark::State& state) {
    const int coins = static_cast<int>(state.range(0));
    SceneWithTheBallInFlight(state, "Level1", 1, [coins](fb::Engine& engine) {
        for (int i = 0; i < coins; ++i) {
            const float x = -40.0f + 1.5f * static_cast<float>(i % 100);
            const float y = 40.0f + 1.5f * static_cast<float>(i / 100);
            engine.Instantiate(fb::TemplateRef{"PickUp"}, {x, y, 0});
        }
    });
}
BENCHMARK(CoinsWithTheBallInFlight)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
