#pragma once
// Whether the last shot's ghost shows while aiming: "ghost.json" in the data folder, a
// file of its own, since the three record files keep a fixed format. It is read the first
// time a data folder is asked about; no file means on. A damaged file is moved aside with
// one log line and the ghost shows; a file that exists but cannot be read is never written
// over (the value then lives in memory only, as the records do).

#include <string>

namespace game {

class GhostSetting {
public:
    GhostSetting() = delete;

    static constexpr size_t kMaxFileBytes = 4096;

    // Empty for an empty data folder.
    static std::string FileIn(const std::string& dataFolder);

    // The value for this data folder; the first question reads its file.
    static bool Shown(const std::string& dataFolder);
    // Sets the value in memory only (a dialog putting back what it showed).
    static void Set(const std::string& dataFolder, bool shown);
    // Sets the value and writes the file. False with `error` when nothing could be written
    // (no data folder, an unreadable file kept, a failed write); the value is set all the same.
    static bool Keep(const std::string& dataFolder, bool shown, std::string& error);
    // Forgets what was read: the next question reads the file again.
    static void Forget();
};

}  // namespace game
