// Runner scripts: any text through the parser, and a script that parses played for a bounded
// number of frames (drags are made as they play, so a long one must cost nothing up front).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/app/Script.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/data/JsonSceneLoader.h"

namespace {

std::string g_content;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_content = std::filesystem::temp_directory_path() / ("fuzz-script-" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_content + "/scenes");
    std::ofstream(g_content + "/project.json") << R"({"firstScene": "S"})";
    std::ofstream(g_content + "/scenes/S.json") << R"({"objects": [{"name": "A"}]})";
    fb::Log::SetQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fb::Script script;
    std::string error;
    if (!fb::Script::Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz", script, error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    // Screenshots and dumps would write files wherever the input says: not played.
    for (const auto& c : script.commands) {
        if (c.kind == fb::ScriptCommand::Kind::Dump || c.kind == fb::ScriptCommand::Kind::Screenshot) return 0;
    }
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = g_content;
    fb::Engine engine(config);
    engine.LoadSceneNow("S");
    fb::ScriptPlayer player(std::move(script), {});
    for (int frame = 0; frame < 300; ++frame) {
        if (player.BeforeFrame(engine) != fb::ScriptPlayer::Status::RunFrame) break;
        engine.Frame(1.0 / 60);
    }
    return 0;
}
