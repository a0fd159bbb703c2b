// Headless frames per second of the engine loop over 1,000 objects, each with a
// component that does a little work every frame and every physics step.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "platform/core/Engine.h"
#include "platform/data/JsonSceneLoader.h"

namespace {

// The per-object load of the benchmark: each frame reads and writes the object's rotation, and
// each physics step bumps a counter.
class Spinner : public fb::Component {
public:
    static const fb::TypeInfo& StaticType() {
        static const fb::TypeInfo type =
            fb::TypeInfo::Define<Spinner>("Spinner").Field("speed", &Spinner::speed).Private("_steps", &Spinner::_steps);
        return type;
    }
    float speed = 90;
    int _steps = 0;

protected:
    void OnUpdate() override {
        fb::GameObject& o = Object();
        // At the default speed of 90, a frame of 1/60 s adds 1.5 to the rotation.
        o.SetLocalRotation(o.LocalRotation() + speed * Time().deltaTime);
    }
    void OnStep() override { ++_steps; }
};

void HeadlessFrames(benchmark::State& state) {
    // The process id in the name keeps two runs at the same time from sharing, and deleting, one
    // directory.
    auto dir = std::filesystem::temp_directory_path() / ("fb-core-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "project.json") << "{}";
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = dir.string();
    auto engine = std::make_unique<fb::Engine>(config);
    fb::GameObject* root = engine->CreateObject("Root");
    for (int i = 0; i < state.range(0); ++i) {
        // Odd objects hang under Root and even ones have no parent, so half of the transforms go
        // through a hierarchy.
        fb::GameObject* o = engine->CreateObject("Spinner", i % 2 ? root : nullptr);
        // Rows of 40: object 85 sits at (5, 2).
        o->SetLocalPosition({static_cast<float>(i % 40), static_cast<float>(i / 40), 0});
        o->AddComponent<Spinner>();
    }
    // One frame outside the timed loop takes the first-frame work out of the result.
    engine->Frame(1.0 / 60);
    for (auto _ : state) engine->Frame(1.0 / 60);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The engine goes before the content directory it was given.
    engine.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(HeadlessFrames)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
