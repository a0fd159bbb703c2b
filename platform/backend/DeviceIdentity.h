#pragma once
// Who this device is to the service: an id made once per data folder and kept in its
// file "device.id", and what the device says about itself.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fb::backend {

struct DeviceInfo {
    std::string deviceId;         // 64 hex digits, the same on every start with this data folder
    std::string deviceOS;         // "Linux"
    std::string deviceType;       // "Desktop"
    std::string operatingSystem;  // the system's name and release
};

// Reads the data folder's device id, or makes one and writes it atomically (a temporary
// file in the folder, flushed, then renamed). A damaged file is kept aside as
// "device.id.corrupt" and replaced. One that is there but cannot be read (no permission,
// not a regular file) is never replaced: the id stays empty for this run, so no new player
// is made at the service. If the folder cannot be written a new id lives for this run
// only. `problem` says what happened, in one line.
DeviceInfo LoadDeviceInfo(const std::filesystem::path& dataFolder, std::string* problem = nullptr);

bool IsValidDeviceId(std::string_view id);

// The two-letter country of a locale name such as "en_GB.UTF-8", upper case; none for
// "C", "POSIX" or a locale without a country.
std::optional<std::string> CountryOfLocale(std::string_view locale);
// The country of the process's locale (LC_ALL, LC_MESSAGES, then LANG).
std::optional<std::string> CountryFromEnvironment();

}  // namespace fb::backend
