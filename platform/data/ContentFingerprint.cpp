/*
 * Folds the program file's identity, then the sorted relative path and bytes of each content file,
 * into one 64-bit key. A caller gets the key from Of, asks Passed whether the data folder holds
 * that same key, and after a full check hands it to RememberPassed. The stored file holds a single
 * key, so a newly remembered one replaces the last. When Of gives no key there is nothing to
 * compare or remember.
 */
#include "platform/data/ContentFingerprint.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/data/AtomicFile.h"
#include "platform/data/GuardedFile.h"

namespace fb {
namespace {

namespace fs = std::filesystem;

// No content file is near this; the JSON reader refuses past 8 MiB anyway.
constexpr size_t kLargestFile = 64u << 20;
constexpr std::string_view kFormat = "content checked 1\n";

// The result depends on the order of the calls, so the same values mixed in another order give
// another key.
uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

uint64_t HashOf(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

// The program's own file: a rebuilt game may check differently.
std::optional<uint64_t> ProgramKey() {
    // Device, inode, size and modification time stand in for the program's bytes, which saves
    // reading the whole executable.
    struct stat st {};
    if (::stat("/proc/self/exe", &st) != 0) return std::nullopt;
    uint64_t h = Mix(0, static_cast<uint64_t>(st.st_dev));
    h = Mix(h, static_cast<uint64_t>(st.st_ino));
    h = Mix(h, static_cast<uint64_t>(st.st_size));
    h = Mix(h, static_cast<uint64_t>(st.st_mtim.tv_sec));
    return Mix(h, static_cast<uint64_t>(st.st_mtim.tv_nsec));
}

}  // namespace

std::optional<uint64_t> ContentFingerprint::Of(const std::string& contentDir) {
    std::optional<uint64_t> key = ProgramKey();
    if (!key) return std::nullopt;
    std::error_code ec;
    std::vector<std::string> files;
    for (fs::recursive_directory_iterator it(contentDir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec || fs::is_symlink(status)) return std::nullopt;
        if (fs::is_directory(status)) continue;
        if (!fs::is_regular_file(status)) return std::nullopt;
        files.push_back(it->path().lexically_relative(contentDir).generic_string());
    }
    // A failed step also ends the loop, so only ec tells a partial listing from a complete one.
    if (ec) return std::nullopt;
    // Directory order is unspecified; without sorting, the same files could give different keys.
    std::sort(files.begin(), files.end());
    uint64_t h = Mix(*key, HashOf(kFormat));
    for (const std::string& file : files) {
        const FileBytes read = GuardedFile::Read(contentDir + "/" + file, kLargestFile);
        if (!read.Ok()) return std::nullopt;
        h = Mix(Mix(h, HashOf(file)), HashOf(read.bytes));
    }
    return h;
}

std::string ContentFingerprint::PathIn(const std::string& dataDir) { return dataDir + "/content-checked"; }

bool ContentFingerprint::Passed(const std::string& dataDir, uint64_t key) {
    if (dataDir.empty()) return false;
    // The longest valid content is 18 bytes of format line, 20 digits and a newline, 39 in all. A
    // file over 64 bytes is not Ok and counts as not passed.
    const FileBytes read = GuardedFile::Read(PathIn(dataDir), 64);
    return read.Ok() && read.bytes == std::string(kFormat) + std::to_string(key) + "\n";
}

void ContentFingerprint::RememberPassed(const std::string& dataDir, uint64_t key) {
    // When the same key is stored already, the file is left alone.
    if (dataDir.empty() || Passed(dataDir, key)) return;
    std::string error;
    AtomicFile::Write(PathIn(dataDir), std::string(kFormat) + std::to_string(key) + "\n", error, false);
}

}  // namespace fb
