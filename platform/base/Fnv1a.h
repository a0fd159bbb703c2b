#pragma once
// FNV-1a 64 of bytes, as sixteen lower-case hex digits: the hash a replay's header keeps of each
// file it covers.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace fb {

inline std::string Fnv1a64(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

}  // namespace fb
