#include "platform/base/NameRule.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace fb {
namespace {

constexpr utf8proc_int32_t kZeroWidthNonJoiner = 0x200C;
constexpr utf8proc_int32_t kZeroWidthJoiner = 0x200D;

// The code points of `text`; false for ill-formed UTF-8 (overlong forms, surrogates,
// values past U+10FFFF, cut sequences).
bool Decode(std::string_view text, std::vector<utf8proc_int32_t>& out) {
    auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    for (utf8proc_ssize_t pos = 0; pos < size;) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(bytes + pos, size - pos, &cp);
        if (n <= 0 || cp < 0) return false;
        out.push_back(cp);
        pos += n;
    }
    return true;
}

// Nothing to show, or something that reorders or breaks the text around it. The joiners
// stay allowed: emoji sequences and some scripts need them.
bool IsHidden(utf8proc_int32_t cp) {
    switch (utf8proc_category(cp)) {
        case UTF8PROC_CATEGORY_CF: return cp != kZeroWidthNonJoiner && cp != kZeroWidthJoiner;
        case UTF8PROC_CATEGORY_CC:
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
        case UTF8PROC_CATEGORY_CO:
        case UTF8PROC_CATEGORY_CS:
        case UTF8PROC_CATEGORY_CN: return true;
        default: return false;
    }
}

// Trimmed from both ends: every space separator and the characters that draw as one.
bool IsBlank(utf8proc_int32_t cp) {
    if (utf8proc_category(cp) == UTF8PROC_CATEGORY_ZS) return true;
    switch (cp) {
        case 0x115F:  // Hangul choseong filler
        case 0x1160:  // Hangul jungseong filler
        case 0x2800:  // braille pattern blank
        case 0x3164:  // Hangul filler
        case 0xFFA0:  // halfwidth Hangul filler
        case kZeroWidthNonJoiner:
        case kZeroWidthJoiner: return true;
        default: return false;
    }
}

// A letter, digit, punctuation or symbol that is not a blank; marks (accents, variation
// selectors, the grapheme joiner) show only on something else.
bool Shows(utf8proc_int32_t cp) {
    if (IsBlank(cp)) return false;
    switch (utf8proc_category(cp)) {
        case UTF8PROC_CATEGORY_MN:
        case UTF8PROC_CATEGORY_MC:
        case UTF8PROC_CATEGORY_ME: return false;
        default: return !IsHidden(cp);
    }
}

std::string Encode(const std::vector<utf8proc_int32_t>& cps, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) {
        utf8proc_uint8_t buf[4];
        const utf8proc_ssize_t n = utf8proc_encode_char(cps[i], buf);
        out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    }
    return out;
}

}  // namespace

NameRule::Result NameRule::Check(std::string_view raw) {
    if (raw.empty()) return {Verdict::Empty, {}};
    std::vector<utf8proc_int32_t> cps;
    if (!Decode(raw, cps)) return {Verdict::NotUtf8, {}};
    for (utf8proc_int32_t cp : cps) {
        if (IsHidden(cp)) return {Verdict::HiddenCharacter, {}};
    }

    // No controls are left (NUL among them), so the text can go to NFC as a C string.
    const std::string text(raw);
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> nfc(
        utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(text.c_str())), &std::free);
    std::vector<utf8proc_int32_t> composed;
    if (!nfc || !Decode(reinterpret_cast<const char*>(nfc.get()), composed)) return {Verdict::NotUtf8, {}};

    size_t first = 0, last = composed.size();
    while (first < last && IsBlank(composed[first])) ++first;
    while (last > first && IsBlank(composed[last - 1])) --last;
    if (first == last) return {Verdict::NothingVisible, {}};
    if (last - first > static_cast<size_t>(MaxCodePoints)) return {Verdict::TooLong, {}};
    bool visible = false;
    for (size_t i = first; i < last && !visible; ++i) visible = Shows(composed[i]);
    if (!visible) return {Verdict::NothingVisible, {}};
    return {Verdict::Accepted, Encode(composed, first, last)};
}

std::string NameRule::SearchForm(std::string_view text) {
    // Most names are plain ASCII, whose only blank is the space: folded here without
    // the library's allocations.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        std::string folded(text);
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        }
        return folded;
    }
    utf8proc_uint8_t* mapped = nullptr;
    const auto options = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);
    const utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                            static_cast<utf8proc_ssize_t>(text.size()), &mapped, options);
    if (n < 0) return {};
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(mapped, &std::free);
    std::vector<utf8proc_int32_t> folded;
    if (!Decode(std::string_view(reinterpret_cast<const char*>(mapped), static_cast<size_t>(n)), folded)) return {};
    size_t first = 0, last = folded.size();
    while (first < last && IsBlank(folded[first])) ++first;
    while (last > first && IsBlank(folded[last - 1])) --last;
    return Encode(folded, first, last);
}

}  // namespace fb
