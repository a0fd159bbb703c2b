/*
 * Judges a name in one pass over its UTF-8 bytes: NextCodePoint decodes and validates, IsControl,
 * IsHidden and ShowsNothing classify each code point, and Check gathers the findings into one
 * verdict that Explain turns into text. Several faults can occur together, so the order of the
 * tests after the loop decides which one is reported.
 */
#include "game/globals/PlayerNameRule.h"

#include <cstdint>

namespace game {
namespace {

// The next code point of `text` from `pos`; false for ill-formed UTF-8 (overlong forms,
// surrogates, values past U+10FFFF, cut sequences).
bool NextCodePoint(std::string_view text, size_t& pos, uint32_t& cp) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(pos);
    int extra = 0;
    uint32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        // min is the smallest value that needs this many bytes; a lower result is an overlong
        // form, as C0 80 would decode to 0.
        cp = lead & 0x1F, extra = 1, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        cp = lead & 0x0F, extra = 2, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        cp = lead & 0x07, extra = 3, min = 0x10000;
    } else {
        // A continuation byte (80 to BF) or a byte from F8 up cannot start a sequence.
        return false;
    }
    // The last continuation byte must lie inside the text: E2 82 alone wants index 2 of a 2-byte
    // text and fails.
    if (pos + static_cast<size_t>(extra) >= text.size() && extra > 0) return false;
    for (int i = 1; i <= extra; ++i) {
        const uint8_t b = byte(pos + static_cast<size_t>(i));
        if ((b & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    // pos moves only on success, past the lead byte and its continuation bytes.
    pos += static_cast<size_t>(extra) + 1;
    return true;
}

bool InRanges(uint32_t cp, std::initializer_list<std::pair<uint32_t, uint32_t>> ranges) {
    for (const auto& [first, last] : ranges) {
        if (cp >= first && cp <= last) return true;
    }
    return false;
}

bool IsControl(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// Format characters (general category Cf) and the two separators; the joiners stay allowed.
bool IsHidden(uint32_t cp) {
    // Must come first, since the range 200B to 200F below includes both joiners.
    if (cp == 0x200C || cp == 0x200D) return false;
    return InRanges(cp, {{0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
                         {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
                         {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
                         {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
                         {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
                         {0xE0020, 0xE007F}});
}

// Spaces (general category Zs), the zero-width characters, and the fillers and variation
// selectors that the score service also counts as showing nothing.
bool ShowsNothing(uint32_t cp) {
    return InRanges(cp, {{0x0020, 0x0020},
                         {0x00A0, 0x00A0},
                         {0x034F, 0x034F},
                         {0x115F, 0x1160},
                         {0x1680, 0x1680},
                         {0x180B, 0x180F},
                         {0x2000, 0x200D},
                         {0x202F, 0x202F},
                         {0x205F, 0x205F},
                         {0x3000, 0x3000},
                         {0x3164, 0x3164},
                         {0xFE00, 0xFE0F},
                         {0xFEFF, 0xFEFF},
                         {0xFFA0, 0xFFA0},
                         {0xE0100, 0xE01EF}});
}

}  // namespace

PlayerNameRule::Verdict PlayerNameRule::Check(std::string_view name) {
    if (name.empty()) return Verdict::Empty;
    int count = 0;
    bool visible = false;
    bool hidden = false;
    for (size_t pos = 0; pos < name.size();) {
        uint32_t cp = 0;
        // Returns at once, so bad UTF-8 wins over other faults found earlier in the name.
        if (!NextCodePoint(name, pos, cp)) return Verdict::NotUtf8;
        ++count;
        if (IsControl(cp) || IsHidden(cp)) hidden = true;
        // Independent of the test above: a zero-width joiner is not hidden but shows nothing, so a
        // short name of joiners alone ends as NothingVisible.
        if (!ShowsNothing(cp)) visible = true;
    }
    if (hidden) return Verdict::HiddenCharacter;
    // Counts code points, not bytes: twenty two-byte letters pass at 40 bytes, while an emoji
    // joined from several code points uses up several.
    if (count > MaxCodePoints) return Verdict::TooLong;
    if (!visible) return Verdict::NothingVisible;
    return Verdict::Accepted;
}

std::string PlayerNameRule::Explain(Verdict verdict) {
    switch (verdict) {
        case Verdict::Accepted: return "";
        case Verdict::Empty: return "Please enter a name.";
        case Verdict::NotUtf8: return "That name cannot be read.";
        case Verdict::TooLong: return "Names are at most 20 characters.";
        case Verdict::HiddenCharacter: return "That name holds a character that cannot be shown.";
        case Verdict::NothingVisible: return "A name needs at least one letter.";
    }
    return "";
}

}  // namespace game
