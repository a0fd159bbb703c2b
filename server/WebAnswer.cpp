#include "server/WebAnswer.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace fb::service {

std::string EntityTagOf(std::string_view body) {
    // FNV-1a over 8 bytes at a time (a page is ~10 KB, hashed on every request), then
    // the tail byte by byte; the same bytes give the same tag on every node.
    std::uint64_t h = 14695981039346656037ull;
    std::size_t at = 0;
    for (; at + 8 <= body.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, body.data() + at, 8);
        h = (h ^ word) * 1099511628211ull;
        h ^= h >> 29;
    }
    for (; at < body.size(); ++at) h = (h ^ static_cast<unsigned char>(body[at])) * 1099511628211ull;
    char text[24];
    std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(h));
    return text;
}

std::string HttpDate(std::int64_t wallClockMs) {
    const std::time_t seconds = static_cast<std::time_t>(wallClockMs / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

std::int64_t ParseHttpDate(std::string_view text) {
    const std::string copy(text);
    std::tm utc{};
    const char* end = strptime(copy.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &utc);
    if (!end || *end != '\0') return -1;
    return static_cast<std::int64_t>(timegm(&utc));
}

bool NoneMatchHits(std::string_view ifNoneMatch, std::string_view etag) {
    if (etag.empty()) return false;
    auto opaque = [](std::string_view tag) {
        if (tag.starts_with("W/")) tag.remove_prefix(2);
        return tag;
    };
    const std::string_view mine = opaque(etag);
    std::size_t at = 0;
    while (at < ifNoneMatch.size()) {
        std::size_t comma = ifNoneMatch.find(',', at);
        if (comma == std::string_view::npos) comma = ifNoneMatch.size();
        std::string_view item = ifNoneMatch.substr(at, comma - at);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (item == "*" || opaque(item) == mine) return true;
        at = comma + 1;
    }
    return false;
}

bool StillFresh(const WebAnswer& answer, std::string_view ifNoneMatch, std::string_view ifModifiedSince) {
    if (answer.status != 200) return false;
    // The tag decides when the client sent one; the date only without it.
    if (!ifNoneMatch.empty()) return NoneMatchHits(ifNoneMatch, answer.etag);
    if (ifModifiedSince.empty() || answer.lastModified.empty()) return false;
    const std::int64_t since = ParseHttpDate(ifModifiedSince);
    const std::int64_t modified = ParseHttpDate(answer.lastModified);
    return since >= 0 && modified >= 0 && modified <= since;
}

}  // namespace fb::service
