/*
 * Works out which content shapes play in a level and hashes it, reads and sets a scene's par, and
 * keeps the solver's findings as a JSON record. The hash starts from the scene, follows template
 * names outward until no new one turns up, and folds a sorted list of per-file hashes into one.
 * Setting the par edits the scene file that the hash also reads, so the walk strips the par first
 * and a stored hash outlives that edit. A record is loaded whole, changed in memory and saved
 * whole.
 */
#include "tools/solver/Findings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/base/Fnv1a.h"
#include "platform/data/AtomicFile.h"

namespace solver {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Templates that hold no level object: the camera, the music and the effects player.
const std::set<std::string> kNotPlay = {"LevelCamera", "EffectsPlayer", "MusicPlayer"};

// Parsing runs without exceptions, so a missing file and broken JSON both come back as nullopt.
// This json type keeps its keys sorted: key order and blanks in a file never reach the hash.
std::optional<json> ReadJson(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

// Whole or not at all: a record or scene cut short by a failed write would be worse than none.
// (A template, so a scene read in its own key order is written in it too.)
template <typename Json>
bool WriteJson(const fs::path& file, const Json& j, std::string& error) {
    return fb::AtomicFile::Write(file.string(), j.dump(1) + "\n", error);
}

// The checks run in this order because looking up an absent key in a const json is undefined.
bool IsComponent(const json& v, const char* type) {
    return v.is_object() && v.contains("type") && v["type"].is_string() && v["type"] == type;
}

// A numbered level's mode that carries nothing but the par.
bool IsParOnly(const json& v) {
    // True for {"type", "Par"} and for the type alone; one more key makes it a mode that stays in
    // the hash.
    if (!IsComponent(v, "NumberedLevelMode")) return false;
    return std::all_of(v.items().begin(), v.items().end(),
                       [](const auto& item) { return item.key() == "type" || item.key() == "Par"; });
}

// Drops what moves no ball from a scene or template (the par, and a mode there only for
// it, so that a level hashes the same before its par is set as after) and gathers the
// templates it names; of a level manager only its ball.
void Walk(json& v, std::set<std::string>& templates) {
    if (v.is_object()) {
        // A mode with other settings stays, without its par. Nothing below it is searched for
        // template names.
        if (IsComponent(v, "NumberedLevelMode")) {
            v.erase("Par");
            return;
        }
        // This cuts short only the gathering of names: the manager's fields stay in the value, and
        // PlayContentHash keeps them out by not hashing a manager's template.
        if (IsComponent(v, "MainManager")) {
            if (v.contains("BallObject")) Walk(v["BallObject"], templates);
            return;
        }
        if (v.contains("template") && v["template"].is_string()) templates.insert(v["template"].get<std::string>());
        for (auto& [key, child] : v.items()) Walk(child, templates);
    } else if (v.is_array()) {
        // An element can't remove itself, so the array holding it does. The mode SetScenePar
        // appends vanishes here, leaving the array as it was before.
        v.erase(std::remove_if(v.begin(), v.end(), IsParOnly), v.end());
        for (json& child : v) Walk(child, templates);
    }
}

// A template whose root is a level manager: its canvas, panels and tuning are not play.
bool IsManager(const json& root) {
    if (!root.is_object() || !root.contains("components") || !root["components"].is_array()) return false;
    return std::any_of(root["components"].begin(), root["components"].end(),
                       [](const json& c) { return IsComponent(c, "MainManager"); });
}

// "Level3" becomes scenes/Level3.json under the content folder; "tmp/Level3" and "Level3.json" are
// taken as paths just as they stand.
fs::path SceneFile(const fs::path& content, const std::string& scene) {
    return scene.find('/') != std::string::npos || fs::path(scene).extension() == ".json"
               ? fs::path(scene)
               : content / "scenes" / (scene + ".json");
}

}  // namespace

std::string PlayContentHash(const fs::path& content, const std::string& scene) {
    const fs::path sceneFile = SceneFile(content, scene);
    std::optional<json> root = ReadJson(sceneFile);
    if (!root) return "";
    std::set<std::string> pending;
    Walk(*root, pending);
    // Dumped after the walk, which edits in place. Only the file name goes into the key, so a copy
    // of the scene in another folder hashes the same.
    std::map<std::string, std::string> covered{{"scenes/" + sceneFile.filename().string(), fb::Fnv1a64(root->dump())}};
    std::set<std::string> visited;
    while (!pending.empty()) {
        const std::string name = *pending.begin();
        pending.erase(pending.begin());
        // The visited set ends cycles between templates and repeated reads.
        if (!visited.insert(name).second || kNotPlay.count(name)) continue;
        const std::string path = "templates/" + name + ".json";
        std::optional<json> t = ReadJson(content / path);
        if (!t) {
            // An unreadable template still counts, so the hash changes once it can be read.
            covered[path] = "missing";
            continue;
        }
        const bool manager = IsManager(*t);
        // A manager is walked too, or its ball's template would never be reached.
        Walk(*t, pending);
        if (!manager) covered[path] = fb::Fnv1a64(t->dump());
    }
    std::string lines;
    for (const auto& [path, hash] : covered) lines += path + " " + hash + "\n";
    return fb::Fnv1a64(lines);
}

// The first mode found on a top-level object decides; a par that isn't an integer reads as 0.
std::optional<int> ScenePar(const fs::path& content, const std::string& scene) {
    const std::optional<json> root = ReadJson(SceneFile(content, scene));
    if (!root || !root->is_object() || !root->contains("objects") || !(*root)["objects"].is_array()) return std::nullopt;
    for (const json& object : (*root)["objects"]) {
        if (!object.is_object() || !object.contains("components") || !object["components"].is_array()) continue;
        for (const json& c : object["components"]) {
            if (IsComponent(c, "NumberedLevelMode")) {
                return c.contains("Par") && c["Par"].is_number_integer() ? c["Par"].get<int>() : 0;
            }
        }
    }
    return 0;
}

bool SetScenePar(const fs::path& content, const std::string& scene, int par, std::string& error) {
    const fs::path file = SceneFile(content, scene);
    std::ifstream in(file, std::ios::binary);
    // Parsed in the file's own key order, since ReadJson would sort the keys and WriteJson would
    // then save them sorted. A file that didn't open fails to parse and gets the same error.
    nlohmann::ordered_json root = nlohmann::ordered_json::parse(in, nullptr, false);
    in.close();
    if (root.is_discarded() || !root.is_object() || !root.contains("objects") || !root["objects"].is_array()) {
        error = file.string() + ": not a scene";
        return false;
    }
    nlohmann::ordered_json* manager = nullptr;
    for (auto& object : root["objects"]) {
        if (!object.is_object() || !object.contains("components") || !object["components"].is_array()) continue;
        for (auto& c : object["components"]) {
            if (c.is_object() && c.value("type", "") == "NumberedLevelMode") {
                c["Par"] = par;
                manager = &object;
            }
        }
        // Reached only when this object has no mode yet. An object built from the LevelManager
        // template needn't list a MainManager itself, so the template's name counts as well.
        if (!manager && (object.value("template", "") == "LevelManager" ||
                         std::any_of(object["components"].begin(), object["components"].end(),
                                     [](const auto& c) { return c.is_object() && c.value("type", "") == "MainManager"; }))) {
            manager = &object;
            object["components"].push_back({{"type", "NumberedLevelMode"}, {"Par", par}});
        }
        if (manager) break;
    }
    if (!manager) {
        error = file.string() + ": no level manager to carry the par";
        return false;
    }
    return WriteJson(file, root, error);
}

// With 25 drags in the grid, par 3 and window 5 give narrow = 1 - 5/25 = 0.8 and 3 + 1.6 = 4.6. A
// full window adds nothing, an empty one adds 2.
double Findings::Difficulty(int par, int window) {
    const double narrow = 1.0 - static_cast<double>(std::clamp(window, 0, kWindowSize)) / kWindowSize;
    return std::round((par + 2.0 * narrow) * 10.0) / 10.0;
}

json Findings::ToJson() const {
    return json{{"level", level},
                {"idea", idea},
                {"carriers", carriers},
                {"unaffordable", unaffordable},
                {"hash", hash},
                {"par", par},
                {"tight", tight},
                {"withoutIdea", withoutIdea},
                {"window", window},
                {"difficulty", difficulty},
                {"stuck", stuck}};
}

// An absent key takes its default, but a value of the wrong type throws, which Load catches. Keys
// must match those in ToJson.
Findings Findings::FromJson(const json& j) {
    Findings f;
    f.level = j.value("level", "");
    f.idea = j.value("idea", "");
    f.carriers = j.value("carriers", std::vector<std::string>{});
    f.unaffordable = j.value("unaffordable", std::vector<std::string>{});
    f.hash = j.value("hash", "");
    f.par = j.value("par", 0);
    f.tight = j.value("tight", 0);
    f.withoutIdea = j.value("withoutIdea", 0);
    f.window = j.value("window", 0);
    f.difficulty = j.value("difficulty", 0.0);
    f.stuck = j.value("stuck", std::vector<std::string>{});
    return f;
}

// Earlier entries go first, even if loading then fails. Entries keep the file's order.
bool Record::Load(const fs::path& file, std::string& error) {
    levels_.clear();
    if (!fs::exists(file)) return true;
    const std::optional<json> j = ReadJson(file);
    if (!j || !j->is_object() || !j->contains("levels") || !(*j)["levels"].is_array()) {
        error = file.string() + ": not a findings record (an object with a list \"levels\")";
        return false;
    }
    try {
        for (const json& entry : (*j)["levels"]) levels_.push_back(Findings::FromJson(entry));
    } catch (const json::exception& e) {
        error = file.string() + ": " + e.what();
        return false;
    }
    return true;
}

bool Record::Save(const fs::path& file, std::string& error) const {
    json levels = json::array();
    for (const Findings& f : levels_) levels.push_back(f.ToJson());
    const json j{{"about", "What fb-solve finds in each numbered level, by the hash of the content that shapes play "
                           "there; tools/solver/solve-levels redoes it (see tools/solver/README.md)."},
                 {"levels", levels}};
    return WriteJson(file, j, error);
}

// The pointer goes into the vector, so it holds only until the next Put or Load.
const Findings* Record::Find(const std::string& level) const {
    for (const Findings& f : levels_) {
        if (f.level == level) return &f;
    }
    return nullptr;
}

void Record::Put(const Findings& f) {
    for (Findings& g : levels_) {
        if (g.level == f.level) {
            g = f;
            return;
        }
    }
    levels_.push_back(f);
    // Level2 after Level1, Level10 after Level9.
    std::sort(levels_.begin(), levels_.end(), [](const Findings& a, const Findings& b) {
        // Length first makes numbers after the same prefix sort by value; plain text order would
        // put Level10 before Level2.
        return a.level.size() != b.level.size() ? a.level.size() < b.level.size() : a.level < b.level;
    });
}

}  // namespace solver
