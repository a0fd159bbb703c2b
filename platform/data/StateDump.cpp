/*
 * Writes the engine's current state as one JSON value. DumpState collects the clocks, globals and
 * extra sections, then walks down from the roots; DumpTree puts a parent before its children in
 * one flat array, so the hierarchy shows in each entry's "path" and not in nesting. Component
 * fields are written by their codecs, the counterpart of the Read that ObjectBuilder uses.
 */
#include "platform/data/StateDump.h"

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/data/LoadContext.h"

namespace fb {
namespace {

void DumpTree(Engine& engine, const GameObject& object, nlohmann::json& out) {
    out.push_back(DumpObject(engine, object));
    for (const GameObject* child : object.Children()) DumpTree(engine, *child, out);
}

}  // namespace

nlohmann::json DumpObject(Engine& engine, const GameObject& object) {
    DumpContext ctx(engine);
    nlohmann::json o;
    o["path"] = object.Path();
    o["activeSelf"] = object.ActiveSelf();
    o["active"] = object.ActiveInHierarchy();
    Vec3 p = object.Position();
    o["position"] = {p.x, p.y, p.z};
    o["rotation"] = object.Rotation();
    Vec3 s = object.LocalScale();
    o["scale"] = {s.x, s.y, s.z};
    o["layer"] = object.Layer();
    nlohmann::json components = nlohmann::json::array();
    for (const auto& c : object.Components()) {
        if (c->IsDestroyed()) continue;
        nlohmann::json entry;
        entry["type"] = c->Type().Name();
        entry["enabled"] = c->Enabled();
        nlohmann::json fields = nlohmann::json::object();
        // Private fields are written as well, although ObjectBuilder refuses to set them from a
        // file.
        for (const FieldInfo& f : c->Type().Fields()) {
            nlohmann::json v;
            f.codec->Write(f.accessConst(*c), v, ctx);
            fields[f.name] = std::move(v);
        }
        entry["fields"] = std::move(fields);
        components.push_back(std::move(entry));
    }
    o["components"] = std::move(components);
    return o;
}

nlohmann::json DumpState(Engine& engine) {
    const GameTime& t = engine.Time();
    nlohmann::json out;
    out["scene"] = engine.SceneName();
    out["frame"] = t.frameCount;
    out["time"] = t.time;
    out["unscaledTime"] = t.unscaledTime;
    out["timeScale"] = t.timeScale;
    nlohmann::json globals = nlohmann::json::object();
    // The provider is optional; without one, "globals" is still present as an empty object.
    if (engine.GetDumpProvider()) engine.GetDumpProvider()(globals);
    out["globals"] = std::move(globals);
    // Sections sit at the top level beside the built-in keys, so one named like a key written
    // above, such as "time", replaces it.
    for (const auto& [key, provider] : engine.DumpSections()) {
        nlohmann::json section = nlohmann::json::object();
        provider(section);
        out[key] = std::move(section);
    }
    nlohmann::json objects = nlohmann::json::array();
    for (GameObject* root : engine.Roots()) DumpTree(engine, *root, objects);
    out["objects"] = std::move(objects);
    return out;
}

}  // namespace fb
