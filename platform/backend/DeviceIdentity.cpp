/*
 * Gives this installation a lasting device id and works out the player's country from the locale.
 * LoadDeviceInfo reads the id file through GuardedFile, checks it with IsValidDeviceId, and falls
 * back to NewDeviceId when the file is missing or its content is unusable. Unusable content is
 * moved aside before a new id is written, and an id that cannot be read is never overwritten. The
 * country functions are independent of the id and touch no files.
 */
#include "platform/backend/DeviceIdentity.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "platform/data/AtomicFile.h"
#include "platform/data/DamagedFile.h"
#include "platform/data/GuardedFile.h"

namespace fb::backend {

namespace {

constexpr const char* kFileName = "device.id";
constexpr size_t kMaxFileBytes = 4096;  // an id is at most 128 characters

// Draws eight 32-bit values and writes each as eight hex digits, lowest four bits first, which
// makes 64 characters; a draw of 0x1234ABCD becomes "dcba4321". That length and alphabet pass
// IsValidDeviceId, so an id written here is accepted on the next start.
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

}  // namespace

// Accepts more than NewDeviceId makes: 10 to 128 ASCII letters, digits or hyphens. The ranges are
// spelled out so that the result does not depend on the C locale.
bool IsValidDeviceId(std::string_view id) {
    if (id.size() < 10 || id.size() > 128) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

DeviceInfo LoadDeviceInfo(const std::filesystem::path& dataFolder, std::string* problem) {
    DeviceInfo info;
    info.deviceOS = "Linux";
    info.deviceType = "Desktop";
    utsname names{};
    info.operatingSystem = uname(&names) == 0 ? std::string(names.sysname) + " " + names.release : "Linux";

    std::string trouble;
    auto said = [&](const std::string& line) {
        if (problem) *problem = line;
    };
    const std::string file = (dataFolder / kFileName).string();
    // The error code is dropped on purpose here: if the folder cannot be made, the write further
    // down fails and reports it.
    std::error_code ec;
    std::filesystem::create_directories(dataFolder, ec);
    const FileBytes read = GuardedFile::Read(file, kMaxFileBytes);
    if (read.status == FileBytes::Status::Unreadable) {
        // The player's id may be in there: a new one would make them a stranger to the service.
        said("cannot read " + file + " (" + read.why + "); it is left as it is, and this run does not sign in to "
             "the score service, so that no new player is made");
        return info;
    }
    // Statuses other than Missing and Unreadable come here, and without Ok() even well-formed
    // bytes are not taken as the id.
    if (read.status != FileBytes::Status::Missing) {
        std::string id = read.bytes;
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) id.pop_back();
        if (read.Ok() && IsValidDeviceId(id)) {
            info.deviceId = id;
            return info;
        }
        // Keep what was there for a look later; a new id means a new player.
        std::string keptAs, error;
        if (!DamagedFile::MoveAside(file, keptAs, error)) {
            said(file + " held no valid device id and cannot be moved aside (" + error +
                 "); it is left as it is, and this run does not sign in to the score service");
            return info;
        }
        trouble = file + " held no valid device id; kept it as " + std::filesystem::path(keptAs).filename().string();
    }
    // Reached when there was no file or the old one has been moved aside, so the write replaces
    // nothing of value.
    info.deviceId = NewDeviceId();
    std::string writeProblem;
    if (!AtomicFile::Write(file, info.deviceId + "\n", writeProblem)) {
        writeProblem = "cannot keep the device id, it lives for this run only: " + writeProblem;
        trouble = trouble.empty() ? writeProblem : trouble + "; " + writeProblem;
    }
    // With no trouble this sets the caller's text to empty; the return for a good file leaves it
    // untouched.
    said(trouble);
    return info;
}

std::optional<std::string> CountryOfLocale(std::string_view locale) {
    const auto underscore = locale.find('_');
    if (underscore == std::string_view::npos) return std::nullopt;
    std::string_view rest = locale.substr(underscore + 1);
    // Cuts off the encoding and modifier: "en_GB.UTF-8" and "en_GB@euro" both leave "GB". Without
    // either, find_first_of gives npos and the whole rest is kept.
    rest = rest.substr(0, rest.find_first_of(".@"));
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (rest.size() != 2 || !letter(rest[0]) || !letter(rest[1])) return std::nullopt;
    std::string code(rest);
    // Clearing bit 0x20 turns an ASCII lower-case letter into upper case (0x67 'g' becomes 0x47
    // 'G'), which holds because both characters were checked to be letters.
    for (char& c : code) c = static_cast<char>(c & ~0x20);
    return code;
}

std::optional<std::string> CountryFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable that is set and not empty decides, even when it names no country:
        // LC_ALL=C gives none although LANG may be en_GB.
        if (value && *value) return CountryOfLocale(value);
    }
    return std::nullopt;
}

}  // namespace fb::backend
