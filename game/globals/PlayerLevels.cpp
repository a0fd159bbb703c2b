/*
 * Keeps the player's levels as one scene file each, and their best jump counts together in one
 * JSON object keyed by level name. Paths are built by FolderIn, FileOf and BestsFile, which give
 * an empty string without a data folder, and callers test for that before touching the disk. List
 * joins the two sources: it reads each scene for maker and par, then looks its name up in the
 * bests. Nothing is cached, so each call sees the files as they are, and BookBest rereads the
 * bests before it writes them.
 */
#include "game/globals/PlayerLevels.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/data/AtomicFile.h"
#include "platform/data/DamagedFile.h"
#include "platform/data/GuardedFile.h"
#include "platform/data/JsonFile.h"
#include "platform/data/LoadContext.h"

namespace game::PlayerLevels {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

bool NameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

// Looks at the components of top-level objects only, not at children. The first mode component
// ends the search, even when its maker or par is absent or of the wrong type; such a field keeps
// what the entry already held.
void ReadMeta(const json& scene, Entry& entry) {
    const auto objects = scene.find("objects");
    if (objects == scene.end() || !objects->is_array()) {
        entry.problem = "no {\"objects\": [...]}";
        return;
    }
    for (const json& object : *objects) {
        const auto components = object.is_object() ? object.find("components") : object.end();
        if (!object.is_object() || components == object.end() || !components->is_array()) continue;
        for (const json& c : *components) {
            if (!c.is_object() || c.value("type", json()) != MODE_COMPONENT) continue;
            if (const auto maker = c.find(MAKER_FIELD); maker != c.end() && maker->is_string()) {
                entry.maker = maker->get<std::string>();
            }
            if (const auto par = c.find(PAR_FIELD); par != c.end() && par->is_number_integer()) {
                entry.par = std::max(0, par->get<int>());
            }
            return;
        }
    }
}

namespace {

std::string BestsFile(const std::string& dataFolder) {
    return dataFolder.empty() ? std::string() : dataFolder + "/" + BESTS_FILE;
}

enum class BestsRead { Read, Missing, Damaged, Unreadable };

// The bests as the file holds them; a damaged file is moved aside (logged) and reads as none.
BestsRead ReadBests(const std::string& file, json& bests, std::string& why) {
    bests = json::object();
    if (file.empty()) return BestsRead::Missing;
    const fb::FileBytes read = fb::GuardedFile::Read(file, kMaxBestsBytes);
    std::string damage;
    switch (read.status) {
        case fb::FileBytes::Status::Missing: return BestsRead::Missing;
        case fb::FileBytes::Status::Unreadable: why = read.why; return BestsRead::Unreadable;
        case fb::FileBytes::Status::TooLarge: damage = read.why; break;
        case fb::FileBytes::Status::Read: {
            // With exceptions turned off, a parse failure comes back as a discarded value, which
            // is not an object and so falls through to the damage report.
            const json parsed = json::parse(read.bytes, nullptr, false);
            if (parsed.is_object()) {
                for (const auto& [name, value] : parsed.items()) {
                    // Only counts from 1 to INT_MAX are taken over, which lets the callers read
                    // them as int without a range check. An entry dropped here is also gone from
                    // the file after the next BookBest that writes.
                    if (value.is_number_integer() && value.get<long long>() > 0 && value.get<long long>() <= INT_MAX) {
                        bests[name] = value;
                    }
                }
                return BestsRead::Read;
            }
            damage = parsed.is_discarded() ? "not JSON" : "not a JSON object";
            break;
        }
    }
    std::string keptAs, error;
    const bool kept = fb::DamagedFile::MoveAside(file, keptAs, error);
    // Too large and not a JSON object both end up here; a missing or unreadable file has returned
    // above and is left where it is.
    fb::Log::Line(file + " is damaged (" + damage + "), the levels' bests start afresh" +
                  (kept ? " (kept as " + keptAs + ")" : " (" + error + ")"));
    return BestsRead::Damaged;
}

}  // namespace

bool IsGoodName(std::string_view name, std::string& why) {
    if (name.empty() || name.size() > kMaxNameLength) {
        why = "a level's name is 1 to " + std::to_string(kMaxNameLength) + " characters";
        return false;
    }
    if (!std::all_of(name.begin(), name.end(), NameCharacter)) {
        why = "a level's name has only letters, digits, '-' and '_'";
        return false;
    }
    return true;
}

std::string FolderIn(const std::string& dataFolder) {
    return dataFolder.empty() ? std::string() : dataFolder + "/" + FOLDER;
}

std::string FileOf(const std::string& dataFolder, const std::string& name) {
    std::string why;
    // The name is checked before it is joined to the path. As it can hold no '/' or '.', the file
    // lies directly in the levels folder.
    if (dataFolder.empty() || !IsGoodName(name, why)) return "";
    return FolderIn(dataFolder) + "/" + name + ".json";
}

std::vector<Entry> List(const std::string& dataFolder) {
    std::vector<Entry> entries;
    const std::string folder = FolderIn(dataFolder);
    if (folder.empty()) return entries;
    const fb::FolderEntries files = fb::GuardedFile::List(folder, ".json");
    if (!files.Ok()) {
        // A folder that does not exist yet is the normal state before the first save, so only an
        // unreadable one is logged.
        if (files.status == fb::FolderEntries::Status::Unreadable) {
            fb::Log::Line("cannot list " + folder + " (" + files.why + "); no levels of yours are shown");
        }
        return entries;
    }
    json bests;
    std::string unread;
    // Read once for the whole list. If the bests cannot be read, the levels are still listed, each
    // with a best of 0.
    ReadBests(BestsFile(dataFolder), bests, unread);
    for (const std::string& file : files.files) {
        const fs::path path(file);
        std::string why;
        if (path.extension() != ".json" || !IsGoodName(path.stem().string(), why)) continue;
        Entry entry;
        entry.name = path.stem().string();
        entry.file = path.string();
        try {
            ReadMeta(fb::ReadJsonFile(entry.file), entry);
        } catch (const fb::LoadError& e) {
            // A level that cannot be read stays in the list with its reason, so the player sees
            // that it exists.
            entry.problem = e.what();
        }
        if (const auto best = bests.find(entry.name); best != bests.end()) entry.best = best->get<int>();
        entries.push_back(std::move(entry));
    }
    // Names compare by character code, so "Zoo" comes before "abc".
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

bool Loads(fb::Engine& engine, const std::string& file, std::string& error) {
    fb::SceneLoader* loader = engine.Loader();
    if (!loader) {
        error = "no scene loader";
        return false;
    }
    std::unique_ptr<fb::SceneLoader::Scene> scene = loader->ReadScene(file, error);
    if (!scene) return false;
    fb::SceneLoader::Built built = loader->BuildScene(*scene);
    // The trial objects go back to the engine on both outcomes, since a refused build may hold
    // some as well.
    engine.DiscardBuilt(built.objects);
    if (built.refused) error = built.error;
    return !built.refused;
}

bool Save(const std::string& dataFolder, const std::string& name, std::string_view sceneText, std::string& error) {
    const std::string file = FileOf(dataFolder, name);
    if (file.empty()) {
        if (dataFolder.empty()) {
            error = "there is no data folder to keep levels in";
        } else {
            // Called for its reason alone: with a data folder present, an empty path means the
            // name was refused.
            IsGoodName(name, error);
        }
        return false;
    }
    std::error_code ec;
    // A folder that already exists is no error here, so this runs before each save.
    fs::create_directories(FolderIn(dataFolder), ec);
    if (ec) {
        error = "cannot make " + FolderIn(dataFolder) + ": " + ec.message();
        return false;
    }
    return fb::AtomicFile::Write(file, sceneText, error);
}

int Best(const std::string& dataFolder, const std::string& name) {
    json bests;
    std::string why;
    ReadBests(BestsFile(dataFolder), bests, why);
    const auto best = bests.find(name);
    return best != bests.end() ? best->get<int>() : 0;
}

bool BookBest(const std::string& dataFolder, const std::string& name, int jumps, std::string& error) {
    const std::string file = BestsFile(dataFolder);
    if (file.empty()) {
        error = "there is no data folder to keep the bests in";
        return false;
    }
    json bests;
    std::string why;
    // Stops before the write, because the file would otherwise be replaced by one holding this
    // level's best alone. A missing or damaged file goes on with an empty object.
    if (ReadBests(file, bests, why) == BestsRead::Unreadable) {
        error = "cannot read " + file + " (" + why + "), so writing it could lose it";
        return false;
    }
    const auto best = bests.find(name);
    // Nothing to improve counts as success. With a best of 7, a run of 7 returns here without a
    // write, and a run of 6 replaces it.
    if (jumps < 1 || (best != bests.end() && best->get<int>() <= jumps)) return true;
    bests[name] = jumps;
    return fb::AtomicFile::Write(file, bests.dump(1) + "\n", error);
}

}  // namespace game::PlayerLevels
