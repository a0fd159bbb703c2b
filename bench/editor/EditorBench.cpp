// The level editor in a window with a level of 1,000 objects (coins, crates, stones, spikes,
// fire, monsters, rings, signs ... on a long ground), frame by frame as a player sees it: the
// whole frame (the window's events, the editor's update, drawing and presenting with vsync off).
// 60 frames a second is 16.7 ms a frame.
//
//   Opening     the view the level opens with
//   ZoomedOut   zoomed out as far as the editor goes (more of the level in view)
//   Dragging    40 selected objects dragged, the pointer moving every frame
//   Placing     a coin placed every frame (an edit and its view each time)
//   ShippedLevel  for comparison, Level20 in the same window
//   Checking/N  the content checker's rules on the level after a coin is placed (what the editor
//               runs live), headless: N = 0 a new level, 20 a copy of Level20, 1000 the level above
//
// It needs a display: run it under a virtual one,
//   xvfb-run -a build/release/bench/editor/editor_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "game/editor/EditorSession.h"
#include "game/editor/LevelEdits.h"
#include "game/globals/GameGlobals.h"
#include "game/main/GameModules.h"
#include "platform/audio/AudioModule.h"
#include "platform/base/Log.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/data/JsonFile.h"
#include "platform/data/JsonSceneLoader.h"
#include "platform/render/Window.h"
#include "tools/contentcheck/rules/LevelProblems.h"

namespace {

namespace edits = game::LevelEdits;

constexpr int kObjects = 1000;

// 1,000 objects of the palette's kinds over 250 units of ground, four rows high.
game::LevelDocument ThousandObjectLevel() {
    game::TerrainPalette palette;
    game::LevelDocument level = edits::NewLevel(palette, "Bench");
    level.Apply(edits::AddTerrain(level, {{-20, -2}, {240, -2}}, false, palette));
    const char* kinds[] = {"PickUp", "Crate", "StoneBlock", "SpikeStrip", "FireArea", "ElectricArea", "Monster",
                           "Bat", "Door", "DoorButton", "Battery", "TeleportPoint", "Rotator", "HintSign", "Cloud"};
    const int perKind = static_cast<int>(std::size(kinds));
    for (int i = 0; i < kObjects; ++i) {
        const float x = -5 + static_cast<float>(i / 4) * 1.0f;
        const float y = -1 + static_cast<float>(i % 4) * 1.6f;
        level.Apply(edits::Place(level, kinds[i % perKind], {x, y}));
    }
    return level;
}

struct Editor {
    std::unique_ptr<fb::Engine> engine;
    std::unique_ptr<fb::Window> window;
    std::string error;
};

void Frame(Editor& e) {
    e.window->PumpEvents(*e.engine);
    e.engine->Frame(1.0 / 60);
}

Editor Open(const char* scene = "EditorScene") {
    Editor e;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        e.error = "needs a display (run it under xvfb-run -a)";
        return e;
    }
    const auto data = std::filesystem::temp_directory_path() / ("fb-editor-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data);
    game::RegisterGameTypes();
    fb::Log::SetQuiet(true);
    game::GameGlobals::Initialise(data.string());
    game::GameGlobals::LoadAllData();
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = FB_CONTENT_DIR;
    config.dataDir = data.string();
    config.headless = false;
    e.engine = std::make_unique<fb::Engine>(config);
    game::InstallGameSystems(*e.engine, fb::AudioBackendKind::Null);
    fb::WindowOptions options;
    options.vsync = false;  // the frame's own time, not the display's rate
    e.window = fb::Window::Open(*e.engine, options, e.error);
    if (!e.window) return e;
    game::EditorSession::Current().Start(ThousandObjectLevel(), "Bench");
    if (!e.engine->LoadSceneNow(scene)) e.error = std::string(scene) + " was refused";
    for (int i = 0; i < 10 && e.error.empty(); ++i) Frame(e);
    return e;
}


void Report(benchmark::State& state, Editor& e) {
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["objects"] = static_cast<double>(game::EditorSession::Current().document.Count());
    e.window.reset();
    e.engine.reset();
}

void Opening(benchmark::State& state) {
    Editor e = Open();
    if (!e.error.empty()) return state.SkipWithError(e.error.c_str());
    for (auto _ : state) Frame(e);
    Report(state, e);
}

void ZoomedOut(benchmark::State& state) {
    Editor e = Open();
    if (!e.error.empty()) return state.SkipWithError(e.error.c_str());
    fb::InputEvent wheel;
    wheel.kind = fb::InputEventKind::Wheel;
    wheel.wheelSteps = -20;
    wheel.position = {640, 360};
    e.engine->Input().Queue(wheel);
    Frame(e);
    for (auto _ : state) Frame(e);
    state.counters["cameraSize"] = fb::Camera::Main(*e.engine)->size;
    Report(state, e);
}

void Dragging(benchmark::State& state) {
    Editor e = Open();
    if (!e.error.empty()) return state.SkipWithError(e.error.c_str());
    game::EditorSession& session = game::EditorSession::Current();
    session.selection.clear();
    for (int i = 0; i < 40; ++i) session.selection.push_back(game::LevelDocument::NameOf(session.document.At(session.document.Count() - 1 - static_cast<size_t>(i * 7))));
    // A drag that begins on the first of them and goes back and forth.
    const fb::Camera& camera = *fb::Camera::Main(*e.engine);
    const std::string& first = session.selection.front();
    const fb::Vec2 at = camera.WorldToScreen({edits::PositionOf(session.document.At(*session.document.Find(first))), 0});
    e.engine->Input().QueueDown(0, at);
    Frame(e);
    long frame = 0;
    for (auto _ : state) {
        const float dx = static_cast<float>(frame++ % 120 - 60);
        e.engine->Input().QueueMove(0, {at.x + dx * 4, at.y});
        Frame(e);
    }
    e.engine->Input().QueueUp(0);
    Frame(e);
    Report(state, e);
}

void Placing(benchmark::State& state) {
    Editor e = Open();
    if (!e.error.empty()) return state.SkipWithError(e.error.c_str());
    for (auto _ : state) {
        game::EditorSession& session = game::EditorSession::Current();
        session.history.Do(session.document, edits::Place(session.document, "PickUp", {2, 3}));
        Frame(e);
    }
    Report(state, e);
}

// For comparison: a shipped level (the largest) in the same window, the ball at rest.
void ShippedLevel(benchmark::State& state) {
    Editor e = Open("Level20");
    if (!e.error.empty()) return state.SkipWithError(e.error.c_str());
    for (auto _ : state) Frame(e);
    Report(state, e);
}

void Checking(benchmark::State& state) {
    game::RegisterGameTypes();
    fb::Log::SetQuiet(true);
    contentcheck::LevelProblems rules(FB_CONTENT_DIR, game::InstallSystemsForLooking);
    game::TerrainPalette palette;
    game::LevelDocument level = edits::NewLevel(palette, "Bench");
    std::string error;
    if (state.range(0) == kObjects) {
        level = ThousandObjectLevel();
    } else if (state.range(0) > 0 &&
               !game::LevelDocument::ImportScene(fb::ReadJsonFile(std::string(FB_CONTENT_DIR) + "/scenes/Level" +
                                                                  std::to_string(state.range(0)) + ".json"),
                                                 level, error)) {
        return state.SkipWithError(error.c_str());
    }
    std::vector<game::LevelProblem> problems;
    float x = 0;
    for (auto _ : state) {
        // A changed level each time: the same text is checked once.
        level.Apply(edits::Place(level, "PickUp", {x, 3}));
        x += 0.01f;
        problems = rules.Problems(level);
    }
    state.counters["objects"] = static_cast<double>(level.Count());
    state.counters["problems"] = static_cast<double>(problems.size());
    if (!problems.empty()) state.SetLabel(problems.front().object + ": " + problems.front().what);
}

}  // namespace

BENCHMARK(Checking)->Arg(0)->Arg(20)->Arg(kObjects)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);
BENCHMARK(ShippedLevel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Opening)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ZoomedOut)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Dragging)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Placing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

BENCHMARK_MAIN();
