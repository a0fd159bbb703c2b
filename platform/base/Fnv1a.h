#pragma once
// FNV-1a 64 of bytes: as a number (optionally going on from an earlier hash), and as sixteen
// lower-case hex digits, the hash a replay's header keeps of each file it covers.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace fb {

inline std::uint64_t Fnv1a64Value(std::string_view bytes, std::uint64_t h = 0xcbf29ce484222325ull) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

inline std::string Fnv1a64(std::string_view bytes) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(Fnv1a64Value(bytes)));
    return text;
}

}  // namespace fb
