/*
 * Finds or creates the id that stands for this data folder, and gathers the system's description
 * and the locale's country. Loading tries the stored file first; only when it is missing,
 * unreadable or invalid is a new id drawn and written. A failed write still yields a usable id,
 * with the trouble reported as text.
 */
#include "platform/backend/DeviceIdentity.h"

#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace fb::backend {

namespace {

constexpr const char* kFileName = "device.id";

// Eight draws of 32 bits give eight hex digits each, 64 in all, lowest four bits first.
std::string NewDeviceId() {
    std::random_device source;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 8; ++i) {
        std::uint32_t bits = source();
        for (int j = 0; j < 8; ++j, bits >>= 4) id.push_back(kDigits[bits & 0xF]);
    }
    return id;
}

bool WriteAtomically(const std::filesystem::path& folder, const std::filesystem::path& target,
                     const std::string& text, std::string& problem) {
    // The temporary file shares the target's folder because a rename is atomic only within one
    // file system. mkstemp fills in the X's in place, so `tmpl` then names the real file.
    std::string tmpl = (folder / (std::string(kFileName) + ".tmp-XXXXXX")).string();
    const int fd = mkstemp(tmpl.data());
    if (fd < 0) {
        problem = "cannot write in " + folder.string();
        return false;
    }
    // The data must be flushed before the rename, or a crash could leave the final name on an
    // incomplete file. A short write counts as failure.
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    if (ok) ok = std::rename(tmpl.c_str(), target.c_str()) == 0;
    if (!ok) {
        std::remove(tmpl.c_str());
        problem = "cannot write " + target.string();
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

}  // namespace

bool IsValidDeviceId(std::string_view id) {
    if (id.size() < 10 || id.size() > 128) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

// `problem` is written only when a new id is made, and is then empty if all went well. A valid
// stored id returns early and leaves it untouched.
DeviceInfo LoadDeviceInfo(const std::filesystem::path& dataFolder, std::string* problem) {
    DeviceInfo info;
    info.deviceOS = "Linux";
    info.deviceType = "Desktop";
    utsname names{};
    info.operatingSystem = uname(&names) == 0 ? std::string(names.sysname) + " " + names.release : "Linux";

    std::string trouble;
    const auto file = dataFolder / kFileName;
    std::error_code ec;
    std::filesystem::create_directories(dataFolder, ec);
    if (std::ifstream in{file}) {
        std::stringstream text;
        text << in.rdbuf();
        std::string id = text.str();
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) id.pop_back();
        if (IsValidDeviceId(id)) {
            info.deviceId = id;
            return info;
        }
        // Keep what was there for a look later; a new id means a new player.
        auto aside = file;
        // Appends to the file name itself; the rename replaces an earlier file kept under that
        // name.
        aside += ".corrupt";
        std::filesystem::rename(file, aside, ec);
        trouble = file.string() + " held no valid device id; kept it as " + aside.filename().string();
    }
    info.deviceId = NewDeviceId();
    std::string writeProblem;
    if (!WriteAtomically(dataFolder, file, info.deviceId + "\n", writeProblem)) {
        trouble = trouble.empty() ? writeProblem : trouble + "; " + writeProblem;
    }
    if (problem) *problem = trouble;
    return info;
}

std::optional<std::string> CountryOfLocale(std::string_view locale) {
    const auto underscore = locale.find('_');
    if (underscore == std::string_view::npos) return std::nullopt;
    std::string_view rest = locale.substr(underscore + 1);
    rest = rest.substr(0, rest.find_first_of(".@"));
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (rest.size() != 2 || !letter(rest[0]) || !letter(rest[1])) return std::nullopt;
    std::string code(rest);
    // Clearing bit 0x20 turns 'g' (0x67) into 'G' (0x47); this holds only for letters, checked
    // above.
    for (char& c : code) c = static_cast<char>(c & ~0x20);
    return code;
}

std::optional<std::string> CountryFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable that is set and not empty decides, even if it names no country:
        // LC_ALL=C hides LANG=en_GB.
        if (value && *value) return CountryOfLocale(value);
    }
    return std::nullopt;
}

}  // namespace fb::backend
