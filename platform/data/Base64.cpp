/*
 * Converts bytes to Base64 text and back, six bits per character. Both decoders look characters up
 * in a reverse table built at compile time from the encoder's alphabet, so the two directions
 * cannot disagree. The strict decoder checks the whole text before it produces a byte, while the
 * tolerant one decodes in a single pass and substitutes as it goes.
 */
#include "platform/data/Base64.h"

#include <array>
#include <cstdint>

namespace fb {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> MakeReverse() {
    std::array<int8_t, 256> table{};
    // Zero is the value of 'A', so characters outside the alphabet, '=' included, need a negative
    // mark.
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr std::array<int8_t, 256> kReverse = MakeReverse();

std::string DescribeChar(unsigned char c) {
    // Space, control and non-ASCII bytes would be unreadable in a message, so they appear in hex:
    // a newline gives "byte 0x0A".
    if (c >= 0x21 && c < 0x7f) return std::string("'") + static_cast<char>(c) + "'";
    constexpr char hex[] = "0123456789ABCDEF";
    return std::string("byte 0x") + hex[c >> 4] + hex[c & 15];
}

}  // namespace

std::string Base64::Encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 5 bytes give (5 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) |
                     uint32_t(uint8_t(bytes[i + 2]));
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest == 1) {
        // The missing low bytes count as zero: "M" (0x4D) splits into 19 and 16, giving "TQ==".
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

bool Base64::Decode(std::string_view text, std::string& bytes, std::string& error) {
    bytes.clear();
    // A foreign character says more about the damage than a wrong length, so look for it first.
    size_t padding = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Accepts '=' as the last character, or second to last when another follows; elsewhere it
        // is reported as foreign.
        const bool padAtEnd = c == '=' && (i == text.size() - 1 || (i == text.size() - 2 && text.back() == '='));
        if (padAtEnd) {
            ++padding;
        } else if (kReverse[c] < 0) {
            error = "not Base64: " + DescribeChar(c) + " at offset " + std::to_string(i);
            return false;
        }
    }
    if (text.size() % 4 != 0) {
        error = "not Base64: length " + std::to_string(text.size()) + " is not a multiple of 4";
        return false;
    }
    const size_t dataEnd = text.size() - padding;
    bytes.reserve(text.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < dataEnd; ++i) {
        // Old bits fall off the top of the unsigned accumulator harmlessly, since at most 12 are
        // pending.
        acc = (acc << 6) | uint32_t(kReverse[static_cast<unsigned char>(text[i])]);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((acc >> bits) & 0xff);
        }
    }
    return true;
}

std::string Base64::DecodeTolerant(std::string_view text) {
    std::string bytes;
    // Up to three characters beyond the last full group can add two bytes.
    bytes.reserve(text.size() / 4 * 3 + 2);
    uint32_t acc = 0;
    int bits = 0;
    for (const char ch : text) {
        if (ch == '=') break;
        const int8_t v = kReverse[static_cast<unsigned char>(ch)];
        acc = (acc << 6) | uint32_t(v < 0 ? 0 : v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((acc >> bits) & 0xff);
        }
    }
    return bytes;
}

}  // namespace fb
