#pragma once
// Reading the runner's state dumps in tests: an object by its path, the fields of one of
// its components. A missing one throws with what was looked for, so the test says why.

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace fbtest {

inline const nlohmann::json* FindDumpObject(const nlohmann::json& dump, const std::string& path) {
    for (const auto& o : dump["objects"]) {
        if (o["path"] == path) return &o;
    }
    return nullptr;
}

inline const nlohmann::json& DumpObject(const nlohmann::json& dump, const std::string& path) {
    if (const nlohmann::json* o = FindDumpObject(dump, path)) return *o;
    throw std::runtime_error("no object " + path + " in the dump");
}

inline const nlohmann::json& DumpFields(const nlohmann::json& dump, const std::string& path, const std::string& type) {
    for (const auto& c : DumpObject(dump, path)["components"]) {
        if (c["type"] == type) return c["fields"];
    }
    throw std::runtime_error("no " + type + " on " + path);
}

}  // namespace fbtest
