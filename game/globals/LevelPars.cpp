/*
 * Finds a level's par by walking its scene's JSON, without loading the scene, and remembers the
 * answer for the process. On the first question for a folder and level, ReadPar opens the file and
 * ParIn searches each object tree, parents before children, until one gives a par above 0. Zero
 * stands for no par throughout, so during the search it also means keep looking.
 */
#include "game/globals/LevelPars.h"

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/base/Log.h"
#include "platform/data/JsonFile.h"
#include "platform/data/LoadContext.h"

namespace game::LevelPars {
namespace {

using nlohmann::json;

// The first par found on an object or below it; 0 without one.
int ParIn(const json& object) {
    if (!object.is_object()) return 0;
    if (const auto components = object.find("components"); components != object.end() && components->is_array()) {
        for (const json& c : *components) {
            if (!c.is_object() || c.value("type", json()) != COMPONENT) continue;
            const auto par = c.find(FIELD);
            // A negative par counts as none: -2 becomes 0, and ReadPar goes on to the next object.
            if (par != c.end() && par->is_number_integer()) return std::max(0, par->get<int>());
        }
    }
    if (const auto children = object.find("children"); children != object.end() && children->is_array()) {
        for (const json& child : *children) {
            if (const int par = ParIn(child)) return par;
        }
    }
    return 0;
}

int ReadPar(const std::string& file) {
    // A content folder without the level has nothing to say about it.
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) return 0;
    try {
        const json scene = fb::ReadJsonFile(file);
        const auto objects = scene.find("objects");
        if (objects == scene.end() || !objects->is_array()) return 0;
        for (const json& object : *objects) {
            if (const int par = ParIn(object)) return par;
        }
    } catch (const fb::LoadError& e) {
        fb::Log::Line(std::string("level par: ") + e.what());
    }
    return 0;
}

}  // namespace

int Of(const std::string& contentDir, int levelNumber) {
    static std::map<std::pair<std::string, int>, int> known;
    const auto key = std::make_pair(contentDir, levelNumber);
    if (const auto at = known.find(key); at != known.end()) return at->second;
    const int par = levelNumber < 1 ? 0 : ReadPar(contentDir + "/scenes/Level" + std::to_string(levelNumber) + ".json");
    // Zeros are kept too, so a missing or unreadable file is tried, and logged, once per folder
    // and level.
    known.emplace(key, par);
    return par;
}

}  // namespace game::LevelPars
