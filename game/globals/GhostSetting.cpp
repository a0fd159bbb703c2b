/*
 * Holds one on/off choice for the last shot's ghost, cached for one data folder at a time and kept
 * there as a small JSON file. Every access goes through For(), which reads the file when the
 * folder differs from the cached one. Set changes only the cached value, while Keep also writes
 * it. A missing or bad file means the ghost shows.
 */
#include "game/globals/GhostSetting.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "platform/base/Log.h"
#include "platform/data/AtomicFile.h"
#include "platform/data/DamagedFile.h"
#include "platform/data/GuardedFile.h"

namespace game {
namespace {

constexpr const char* kKey = "shotGhost";

struct Current {
    std::optional<std::string> folder;  // the data folder `shown` was read from
    bool shown = true;
    bool unreadable = false;  // the file is there but could not be read: never written over
};

Current& State() {
    static Current current;
    return current;
}

void SetAside(const std::string& file, const std::string& why) {
    std::string keptAs, error;
    const bool kept = fb::DamagedFile::MoveAside(file, keptAs, error);
    fb::Log::Line(file + " is damaged (" + why + "), the last shot's ghost shows" +
                  (kept ? " (kept as " + keptAs + ")" : " (" + error + ")"));
}

// Reads the file into `c`; a missing file leaves the default.
void Read(const std::string& file, Current& c) {
    if (file.empty()) return;
    // Only a regular file: a device or a FIFO would never end or never answer.
    const fb::FileBytes read = fb::GuardedFile::Read(file, GhostSetting::kMaxFileBytes);
    switch (read.status) {
        case fb::FileBytes::Status::Missing:
            return;
        case fb::FileBytes::Status::Unreadable:
            c.unreadable = true;
            fb::Log::Line("cannot read " + file + " (" + read.why + "); the last shot's ghost shows");
            return;
        case fb::FileBytes::Status::TooLarge:
            return SetAside(file, read.why);
        case fb::FileBytes::Status::Read:
            break;
    }
    // With exceptions off, bad JSON gives a discarded value. It is not an object, so the checks
    // below stop before contains() or the lookup.
    const nlohmann::json j = nlohmann::json::parse(read.bytes, nullptr, false);
    if (!j.is_object() || !j.contains(kKey) || !j[kKey].is_boolean()) {
        SetAside(file, j.is_discarded() ? "not JSON" : std::string("no true or false \"") + kKey + "\"");
        return;
    }
    c.shown = j[kKey].get<bool>();
}

Current& For(const std::string& dataFolder) {
    Current& c = State();
    // An unset folder differs from every string, even an empty one, so the first call always
    // reads.
    if (c.folder != dataFolder) {
        c = Current{};
        c.folder = dataFolder;
        Read(GhostSetting::FileIn(dataFolder), c);
    }
    return c;
}

}  // namespace

std::string GhostSetting::FileIn(const std::string& dataFolder) {
    return dataFolder.empty() ? std::string() : dataFolder + "/ghost.json";
}

bool GhostSetting::Shown(const std::string& dataFolder) { return For(dataFolder).shown; }

void GhostSetting::Set(const std::string& dataFolder, bool shown) { For(dataFolder).shown = shown; }

bool GhostSetting::Keep(const std::string& dataFolder, bool shown, std::string& error) {
    const Current& c = For(dataFolder);
    // Comes before the checks, so the choice holds in memory even when it cannot be written.
    Set(dataFolder, shown);
    const std::string file = FileIn(dataFolder);
    if (file.empty()) {
        error = "no data folder is set";
        return false;
    }
    if (c.unreadable) {
        error = file + " could not be read, so writing it could lose it";
        return false;
    }
    const nlohmann::json j = {{kKey, shown}};
    return fb::AtomicFile::Write(file, j.dump(1) + "\n", error);
}

// Unsets the folder as well, so the next call reads the file again.
void GhostSetting::Forget() { State() = Current{}; }

}  // namespace game
