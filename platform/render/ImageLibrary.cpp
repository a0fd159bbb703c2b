/*
 * Turns image names into PNG paths below a content directory's "images" folder, and lists the
 * images of one folder. The parts of a name go through IsSafeContentName before a path is built
 * from them, and a failed check looks the same to the caller as a missing file: an empty result.
 * Nothing is kept between calls.
 */
#include "platform/render/ImageLibrary.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/core/Engine.h"
#include "platform/data/ContentCatalog.h"
#include "platform/data/GuardedFile.h"

namespace fb {
namespace fs = std::filesystem;

namespace {

// Splits "Folder/Name" or "Name"; false for anything else or an unsafe part.
bool SplitName(std::string_view name, std::string& folder, std::string& base) {
    // Splits at the first slash, so "A/B/C" gives "A" and "B/C", and the check on the base decides
    // about the second slash.
    size_t slash = name.find('/');
    if (slash == std::string_view::npos) {
        folder.clear();
        base = std::string(name);
    } else {
        folder = std::string(name.substr(0, slash));
        base = std::string(name.substr(slash + 1));
        if (!IsSafeContentName(folder)) return false;
    }
    return IsSafeContentName(base);
}

bool IsFile(const fs::path& p) {
    std::error_code ec;
    // The error_code overload returns false where the other would throw, so a path that cannot be
    // examined counts as no file.
    return fs::is_regular_file(p, ec);
}

void CollectPngs(const fs::path& dir, std::set<std::string>& stems) {
    for (const std::string& file : GuardedFile::List(dir.string(), ".png").files) {
        if (!IsFile(file)) continue;
        std::string stem = fs::path(file).stem().string();
        // Skips stems that PathOf would refuse, so that a listed name can also be looked up.
        if (IsSafeContentName(stem)) stems.insert(stem);
    }
}

}  // namespace

std::string ImageLibrary::PathOf(const std::string& contentDir, std::string_view name) {
    std::string folder, base;
    if (!SplitName(name, folder, base)) return {};
    fs::path own = fs::path(contentDir) / "images";
    if (!folder.empty()) own /= folder;
    own /= base + ".png";
    // "Flags/us" tries images/Flags/us.png first, then us.png in the system folder.
    if (IsFile(own)) return own.string();
    if (folder == kFlagFolder) {
        fs::path flag = fs::path(kSystemFlags) / (base + ".png");
        if (IsFile(flag)) return flag.string();
    }
    return {};
}

bool ImageLibrary::Exists(const std::string& contentDir, std::string_view name) {
    return !PathOf(contentDir, name).empty();
}

std::vector<std::string> ImageLibrary::Folder(const std::string& contentDir, std::string_view folder) {
    std::vector<std::string> out;
    std::string f(folder);
    if (!IsSafeContentName(f)) return out;
    std::set<std::string> stems;
    CollectPngs(fs::path(contentDir) / "images" / f, stems);
    // A flag present in both places enters the set once; PathOf later picks the content folder's
    // file.
    if (f == kFlagFolder) CollectPngs(kSystemFlags, stems);
    for (const std::string& s : stems) out.push_back(f + "/" + s);
    return out;
}

std::string ImageLibrary::BaseName(std::string_view name) {
    size_t slash = name.rfind('/');
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

std::string ImageLibrary::CurrentContentDir() {
    if (Engine::HasCurrent()) return Engine::Current().Config().contentDir;
    return FB_CONTENT_DIR;
}

}  // namespace fb
