/*
 * Checks and repairs UTF-8 with one shared scanner: a helper measures the sequence at an offset,
 * and both public functions step through the text by that length. On a length of 0 the check stops
 * and reports the offset, while the repair writes a replacement character and goes on.
 */
#include "platform/data/Utf8.h"

#include <cstdint>

namespace fb {
namespace {

// Length of the well-formed sequence that starts at `i`, or 0 when it is ill-formed.
size_t SequenceLength(std::string_view s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t b0 = byte(i);
    if (b0 < 0x80) return 1;
    size_t len = 0;
    uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;       // overlong
        if (b0 == 0xED) hi = 0x9F;       // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;       // overlong
        if (b0 == 0xF4) hi = 0x8F;       // past U+10FFFF
    } else {
        return 0;
    }
    // Tested before any later byte is read, so a sequence cut off by the end of the text counts as
    // ill-formed.
    if (i + len > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (size_t k = 2; k < len; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return len;
}

}  // namespace

bool Utf8::IsValid(std::string_view text, std::string* error) {
    for (size_t i = 0; i < text.size();) {
        size_t len = SequenceLength(text, i);
        if (len == 0) {
            if (error) *error = "not UTF-8: ill-formed byte sequence at offset " + std::to_string(i);
            return false;
        }
        i += len;
    }
    return true;
}

std::string Utf8::Repaired(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t len = SequenceLength(text, i);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            // Skips one byte only, so the rest is judged afresh: E2 82 41 gives two replacement
            // characters, then A.
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

}  // namespace fb
