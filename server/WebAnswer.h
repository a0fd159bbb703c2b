#pragma once
// What a page or static file answers, before the HTTP front end writes it: its status,
// body and the headers that let browsers and caches keep it (ETag, Last-Modified,
// Cache-Control), and the helpers for those headers.

#include <cstdint>
#include <string>
#include <string_view>

#include "server/ServerMetrics.h"

namespace fb::service {

struct WebAnswer {
    int status = 200;
    std::string_view contentType;
    std::string body;
    std::string etag;          // a strong entity tag with its quotes, or empty
    std::string lastModified;  // an HTTP date, or empty
    std::string_view cacheControl = "no-cache";
    int retryAfter = 0;
    RequestKind kind = RequestKind::Page;
};

// "\"5f0c...\"": a tag of the bytes (a 64-bit hash), the same for the same body.
std::string EntityTagOf(std::string_view body);
// "Mon, 04 Jan 2027 16:13:14 GMT".
std::string HttpDate(std::int64_t wallClockMs);
// Seconds since the epoch of an HTTP date (IMF-fixdate), or -1.
std::int64_t ParseHttpDate(std::string_view text);
// Whether an If-None-Match header names this tag (a list, "*", weak tags compared weakly).
bool NoneMatchHits(std::string_view ifNoneMatch, std::string_view etag);
// Whether a conditional GET may be answered 304 Not Modified.
bool StillFresh(const WebAnswer& answer, std::string_view ifNoneMatch, std::string_view ifModifiedSince);

}  // namespace fb::service
