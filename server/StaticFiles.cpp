/*
 * Loads the built-in files and the flags once in the constructor and answers requests from that
 * map, without going back to disk. Add derives each file's version from its content, Link puts it
 * into the address, and Answer compares it with the one requested to choose how long the reply may
 * be cached. Links are built after the files are in, because Link gives a bare path for a file it
 * cannot find.
 */
#include "server/StaticFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fb::service {

namespace {

constexpr std::string_view kPng = "image/png";
constexpr std::size_t kLargestFlag = 64 * 1024;  // the package's are under 1 KB

std::string_view ContentTypeOf(std::string_view name) {
    if (name.ends_with(".css")) return "text/css; charset=utf-8";
    if (name.ends_with(".png")) return kPng;
    return "application/octet-stream";
}

// The value of `key` in a query string, as sent (versions need no decoding).
std::string_view QueryValue(std::string_view query, std::string_view key) {
    std::size_t at = 0;
    while (at <= query.size()) {
        std::size_t amp = query.find('&', at);
        if (amp == std::string_view::npos) amp = query.size();
        const std::string_view item = query.substr(at, amp - at);
        if (item.size() > key.size() && item.starts_with(key) && item[key.size()] == '=') {
            return item.substr(key.size() + 1);
        }
        at = amp + 1;
    }
    return {};
}

bool IsFlagName(const std::string& stem) {
    return stem.size() == 2 && stem[0] >= 'a' && stem[0] <= 'z' && stem[1] >= 'a' && stem[1] <= 'z';
}

}  // namespace

StaticFiles::StaticFiles(const std::string& flagsFolder) {
    for (const EmbeddedFile& f : EmbeddedWebFiles()) {
        Add("/static/" + std::string(f.name), ContentTypeOf(f.name), std::string(f.bytes));
    }
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an empty loop instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator(flagsFolder, ec)) {
        const auto& path = entry.path();
        if (path.extension() != ".png" || !IsFlagName(path.stem().string())) continue;
        // file_size reports a failure as the largest possible number, so such a file is skipped
        // here as well.
        if (!entry.is_regular_file(ec) || entry.file_size(ec) > kLargestFlag) continue;
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) continue;
        Add("/flags/" + path.filename().string(), kPng, std::move(bytes));
        ++flags_;
    }
    unknownFlag_ = Link("/static/unknown-flag.png");
    flagLinks_.assign(26 * 26, unknownFlag_);
    for (char a = 'a'; a <= 'z'; ++a) {
        for (char b = 'a'; b <= 'z'; ++b) {
            const std::string path = std::string("/flags/") + a + b + ".png";
            // Two letters form a base-26 index: "de" is 3 * 26 + 4 = 82 and "zz" is 675, the last
            // slot. Codes without a file keep the unknown flag.
            if (files_.count(path)) flagLinks_[static_cast<std::size_t>((a - 'a') * 26 + (b - 'a'))] = Link(path);
        }
    }
}

void StaticFiles::Add(std::string path, std::string_view contentType, std::string body) {
    File f;
    f.contentType = contentType;
    // The tag must be taken before body is moved away below.
    f.etag = EntityTagOf(body);
    f.version = f.etag.substr(1, 8);
    f.body = std::move(body);
    files_[std::move(path)] = std::move(f);
}

std::optional<WebAnswer> StaticFiles::Answer(std::string_view path, std::string_view query) const {
    const auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    const File& f = it->second;
    WebAnswer a;
    a.kind = RequestKind::Static;
    a.contentType = f.contentType;
    a.body = f.body;
    a.etag = f.etag;
    // New content brings a new version and so a new address, which is why a match may be kept for
    // a year.
    a.cacheControl = QueryValue(query, "v") == f.version ? "public, max-age=31536000, immutable" : "public, max-age=3600";
    return a;
}

std::string StaticFiles::Link(std::string_view path) const {
    const auto it = files_.find(path);
    if (it == files_.end()) return std::string(path);
    return std::string(path) + "?v=" + it->second.version;
}

std::string StaticFiles::FlagLink(const std::optional<std::string>& country) const {
    if (!country || country->size() != 2) return unknownFlag_;
    auto letter = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' : -1; };
    const int a = letter((*country)[0]), b = letter((*country)[1]);
    // Other characters map to -1 and must stop here, or the index could fall outside the table.
    if (a < 0 || b < 0) return unknownFlag_;
    return flagLinks_[static_cast<std::size_t>(a * 26 + b)];
}

}  // namespace fb::service
