/*
 * Works out where saved files live and makes sure that folder exists. Resolve takes the override
 * or falls back to DefaultPath, which tries the environment first and the user database last; it
 * then creates the folder and hands the path back only when it really is one.
 */
#include "platform/data/DataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fb {
namespace {

// An unset variable and an empty one both come back as an empty string, so callers treat them
// alike.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

// Stops at one character, so "/" stays "/" while "/data//" becomes "/data".
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string DataFolder::DefaultPath() {
    // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory convention asks.
    std::string xdg = Env("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.front() == '/') return WithoutTrailingSlashes(xdg) + "/flingball";
    std::string home = HomeFolder();
    if (home.empty()) return {};
    return WithoutTrailingSlashes(home) + "/.local/share/flingball";
}

bool DataFolder::Resolve(const std::string& overridePath, std::string& folder, std::string& error) {
    std::string path = overridePath.empty() ? DefaultPath() : WithoutTrailingSlashes(overridePath);
    if (path.empty()) {
        error = "no data folder: neither XDG_DATA_HOME nor a home folder is set";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        error = "cannot create data folder " + path + ": " + ec.message();
        return false;
    }
    // Covers a path that exists as something else, should the creation step have reported no error
    // for it.
    if (!std::filesystem::is_directory(path, ec)) {
        error = "data folder " + path + " is not a folder";
        return false;
    }
    folder = path;
    return true;
}

}  // namespace fb
