// Scene and template files: any bytes as a scene, or as a template that a scene names, loaded by
// the engine's JSON loader. A refusal is fine; a crash, a hang or a leak is not.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/anim/AnimTypes.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/data/JsonSceneLoader.h"

namespace {

std::string g_content;

void Write(const std::string& rel, std::string_view text) {
    std::ofstream out(g_content + "/" + rel, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_content = std::filesystem::temp_directory_path() / ("fuzz-scenes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_content + "/scenes");
    std::filesystem::create_directories(g_content + "/templates");
    Write("project.json", R"({"firstScene": "F", "layers": ["Default", "TerrainLayer"]})");
    Write("scenes/WithTemplate.json", R"({"objects": [{"template": "T", "name": "Made"}, {"template": "T"}]})");
    fb::RegisterAnimTypes();
    fb::Log::SetQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool asTemplate = data[0] & 1;
    Write(asTemplate ? "templates/T.json" : "scenes/F.json", text);
    // A fresh engine: templates are cached per loader, and each input must stand alone.
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = g_content;
    fb::Engine engine(config);
    engine.LoadSceneNow(asTemplate ? "WithTemplate" : "F");
    engine.Frame(1.0 / 60);
    std::vector<std::string> problems;
    static_cast<fb::JsonSceneLoader*>(engine.Loader())->CheckAll(problems);
    return 0;
}
