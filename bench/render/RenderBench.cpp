// A full frame at 1280x720 on the software target: 300 sprites (circles, rounded
// boxes, boxes and polygons, some rotated, some with outlines and alpha), 30
// world labels and a terrain path across the screen. The aim is at most 4 ms.
// The layout of a leaderboard row that is not in the layout cache yet, in Latin and in
// right-to-left and Indic scripts (bidi, scripts, fonts and shaping).
//
//   build/release/bench/render/render_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TerrainPath.h"
#include "platform/render/TextLayout.h"
#include "platform/render/TextRenderer.h"
#include "platform/data/JsonSceneLoader.h"

namespace {

// The engine owns the render system, so render is valid only while engine lives. Moving a Scene
// moves only the pointer to the engine, and render still points to the same place.
struct Scene {
    std::unique_ptr<fb::Engine> engine;
    fb::RenderSystem* render = nullptr;
};

Scene MakeScene() {
    fb::RegisterRenderTypes();
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = FB_CONTENT_DIR;
    config.screenWidth = 1280;
    config.screenHeight = 720;
    Scene s;
    s.engine = std::make_unique<fb::Engine>(config);
    fb::Engine& e = *s.engine;
    s.render = &fb::InstallRendering(e, fb::RenderTarget::Headless());
    fb::GameObject* cam = e.CreateObject("Main Camera");
    cam->SetPosition({0, 0, -10});
    // Size is half the height of the view: 720 / (2 × 5) = 72.
    cam->AddComponent<fb::Camera>()->size = 5;  // 72 pixels per unit

    // A fixed seed gives the same scene on every run. The values depend on the order of the draws,
    // so one more draw in a loop changes everything placed after it.
    fb::Random rng(42);
    const fb::SpriteShape shapes[4] = {fb::SpriteShape::Circle, fb::SpriteShape::RoundedBox, fb::SpriteShape::Box,
                                       fb::SpriteShape::Polygon};
    for (int i = 0; i < 300; ++i) {
        fb::GameObject* o = e.CreateObject(std::to_string(i).insert(0, "Sprite"));
        // The view is 10 units high and 1280 / 72, about 17.8, wide, so it ends near x ±8.9 and y
        // ±5 and every centre falls inside it.
        o->SetPosition({rng.Range(-8.5f, 8.5f), rng.Range(-4.5f, 4.5f), rng.Range(-1.0f, 1.0f)});
        o->SetRotation(i % 3 == 0 ? rng.Range(0.0f, 90.0f) : 0.0f);
        auto* sr = o->AddComponent<fb::SpriteRenderer>();
        sr->shape = shapes[i % 4];
        float size = rng.Range(0.3f, 0.8f);
        sr->size = {size, size * rng.Range(0.7f, 1.3f)};
        sr->points = {{-0.4f, -0.3f}, {0.4f, -0.3f}, {0.2f, 0.2f}, {0, 0.4f}, {-0.2f, 0.2f}};
        // Rotation goes by i % 3, shape by i % 4 and alpha by i % 5. These share no factor, so
        // each combination comes once in 60 sprites and five times in 300.
        sr->color = {rng.Range(0.2f, 1.0f), rng.Range(0.2f, 1.0f), rng.Range(0.2f, 1.0f), i % 5 == 0 ? 0.6f : 1.0f};
        // The remainder 1 picks the rounded boxes, so they alone have an outline.
        sr->outlineWidth = i % 4 == 1 ? 0.04f : 0.0f;
        sr->sortingOrder = i % 3;
    }
    for (int i = 0; i < 30; ++i) {
        fb::GameObject* o = e.CreateObject(std::to_string(i).insert(0, "Label"));
        o->SetPosition({rng.Range(-7.0f, 7.0f), rng.Range(-4.0f, 4.0f), 0});
        auto* t = o->AddComponent<fb::TextRenderer>();
        // Gives "+0", "+5" and so on up to "+145".
        t->text = std::to_string(i * 5).insert(0, 1, '+');
        t->size = 0.4f;
        t->color = {1, 1, 1, 1};
        t->sortingOrder = 5;
    }
    fb::GameObject* ground = e.CreateObject("Terrain");
    ground->SetPosition({0, -3, 0});
    auto* path = ground->AddComponent<fb::TerrainPath>();
    path->closed = false;
    path->bottom = -3;
    // The 41 points lie 0.475 apart from x -9.5 to 9.5, past both edges of the view.
    for (int i = 0; i <= 40; ++i) {
        float x = -9.5f + 19.0f * static_cast<float>(i) / 40.0f;
        path->points.push_back({x, 0.6f * std::sin(x * 0.9f) + 0.3f * std::sin(x * 2.3f)});
    }
    fb::GameObject* bolt = e.CreateObject("Lightning");
    auto* line = bolt->AddComponent<fb::LineRenderer>();
    line->SetPositionCount(12);
    // A zigzag from x -3 to 2.5, with y 1.75 at even points and 2.25 at odd ones.
    for (int i = 0; i < 12; ++i) line->SetPosition(i, {-3.0f + i * 0.5f, 2.0f + (i % 2 ? 0.25f : -0.25f), 0});
    line->SetWidth(0.2f, 0.2f);
    // Done before the timed loop, which would otherwise pay for this first-time work.
    e.Frame(1.0 / 60.0);  // start-up, fonts and glyph textures
    return s;
}

// Only DrawFrame is timed: the objects are not updated between iterations, so each one draws the
// same scene.
void FullFrame1280x720(benchmark::State& state) {
    Scene s = MakeScene();
    for (auto _ : state) {
        s.render->DrawFrame(*s.engine);
        // Makes the compiler treat the memory written as read, so that it cannot drop the drawing.
        benchmark::ClobberMemory();
    }
    state.counters["drawn"] = s.render->Stats().drawn;
}
BENCHMARK(FullFrame1280x720)->Unit(benchmark::kMillisecond);

// A fresh text every time: the layout cache holds each for later frames.
void LayOutRows(benchmark::State& state, const std::vector<std::string>& names) {
    fb::TextStyle style;
    style.pixelSize = 22;
    style.bold = true;
    std::vector<fb::TextRun> row(1);
    long n = 0;
    for (auto _ : state) {
        // The names are taken in turn; the list must not be empty, or the remainder divides by
        // zero.
        const std::string& name = names[static_cast<size_t>(n % static_cast<long>(names.size()))];
        // The counter makes the text new: the first Latin row ends in " >>> 0.5". With three names
        // a text comes back only after 300000 rows. Building the string is part of the measured
        // time.
        row[0].text = fb::IsolateDirection(name) + " >>> " + std::to_string(n++ % 100000) + ".5";
        benchmark::DoNotOptimize(fb::LayoutText(row, style).size.width);
    }
}

void RowLatin(benchmark::State& state) { LayOutRows(state, {"Bob", "Zo\xC3\xAB \xC3\x9Cnal", "Ann Lee"}); }
BENCHMARK(RowLatin)->Unit(benchmark::kMicrosecond);

// Three names as in RowLatin, so the two benchmarks differ only in their strings.
void RowScripts(benchmark::State& state) {
    LayOutRows(state, {"\xD8\xB9\xD8\xA8\xD8\xAF \xD8\xA7\xD9\x84\xD9\x84\xD9\x87", "\xD7\xA9\xD7\xA8\xD7\x94 \xD7\x9B\xD7\x94\xD7\x9F",
                       "\xE0\xA4\xAA\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA4\xBF\xE0\xA4\xAF\xE0\xA4\xBE"});
}
BENCHMARK(RowScripts)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
