/*
 * Supplies engine tests with a component that notes its call-ins in one shared trace, and with the
 * means to write JSON content and run an engine on it. SetUp registers the component and writes
 * the project file, then a test adds scenes or templates, starts the engine, runs frames and takes
 * the trace. The trace outlives a single test, so SetUp empties it.
 */
#include "tests/unit/core/CoreTestSupport.h"

#include "platform/base/Log.h"
#include "platform/data/JsonSceneLoader.h"

namespace fbtest {

// Built on the first call and kept, so each caller gets the same TypeInfo. The enum names carry
// their numbers: "Odd" is 7 and not 2, so reading a kind by its place in the list would go wrong.
const fb::TypeInfo& Recorder::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<Recorder>("Recorder")
                                         .Field("label", &Recorder::label)
                                         .Field("count", &Recorder::count)
                                         .Field("speed", &Recorder::speed)
                                         .Field("flag", &Recorder::flag)
                                         .Enum("kind", &Recorder::kind, "Kind", {{"Plain", 0}, {"Fancy", 1}, {"Odd", 7}})
                                         .Field("offset", &Recorder::offset)
                                         .Field("target", &Recorder::target)
                                         .Field("peer", &Recorder::peer)
                                         .Field("prefab", &Recorder::prefab)
                                         .Field("zones", &Recorder::zones)
                                         .Private("_pings", &Recorder::_pings)
                                         .Op("Ping", &Recorder::Ping);
    return type;
}

std::vector<std::string>& Recorder::Trace() {
    static std::vector<std::string> trace;
    return trace;
}

void EngineTest::SetUp() {
    EngineFixture::SetUp();
    fb::TypeRegistry::Global().Add<Recorder>();
    Recorder::Trace().clear();
    dir.Write("content/project.json", R"({"firstScene": "Start", "layers": ["Default", "TerrainLayer"]})");
}

void EngineTest::WriteScene(const std::string& name, const nlohmann::json& objects) {
    dir.Write("content/scenes/" + name + ".json", nlohmann::json{{"objects", objects}}.dump(2));
}

void EngineTest::WriteTemplate(const std::string& name, const nlohmann::json& root) {
    dir.Write("content/templates/" + name + ".json", root.dump(2));
}

fb::Engine& EngineTest::StartEngine() {
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = dir / "content";
    config.dataDir = dir / "data";
    // If an engine is already running, the new one is fully built before the assignment destroys
    // the old one.
    engine = std::make_unique<fb::Engine>(config);
    return *engine;
}

void EngineTest::Frames(int n) {
    // A frame of 1/60 s is shorter than the default step of 0.02 s, so n frames are not n steps:
    // six frames last 0.1 s, which is five steps.
    for (int i = 0; i < n; ++i) engine->Frame(1.0 / 60.0);
}

std::vector<std::string> EngineTest::TakeTrace() {
    std::vector<std::string> out;
    // The swap hands over the notes and leaves the trace empty, so the next call returns only what
    // came later.
    out.swap(Recorder::Trace());
    return out;
}

}  // namespace fbtest
