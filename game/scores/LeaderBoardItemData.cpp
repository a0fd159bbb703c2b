/*
 * Turns a service row into an item, and its score and name into display text. FromRow reads the
 * optional members through helpers that tell absent from wrongly typed, and the flag that picks
 * the score member there also picks the format in ScoreFormat. ShownName works apart from the
 * item, on raw bytes, one code point at a time; UserName itself stays as received.
 */
#include "game/scores/LeaderBoardItemData.h"

#include <cstdlib>

namespace game {

namespace {

// False means a wrong type only: an absent or null member gives true and leaves `out` as it was,
// so the caller's default stands.
bool OptionalString(const nlohmann::json& row, const char* member, std::string& out) {
    auto it = row.find(member);
    if (it == row.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool OptionalInteger(const nlohmann::json& row, const char* member, std::optional<std::int64_t>& out) {
    auto it = row.find(member);
    if (it == row.end() || it->is_null()) return true;
    // A number written with a fraction, even 12.0, is not an integer to the JSON library and so
    // fails the row.
    if (it->is_number_integer()) {
        out = it->get<std::int64_t>();
        return true;
    }
    return false;
}

// One code point from `s` at `i`; false (and i moved by one) on an invalid sequence.
bool NextCodePoint(const std::string& s, std::size_t& i, char32_t& cp) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 0xE2 >> 4 is 14, so three bytes, and E2 82 AC then builds up
    // 0x2, 0x82 and 0x20AC. 0 marks a byte that can't start a sequence.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return false;
    }
    cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c >> 6) != 2) {
            ++i;
            return false;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // Smallest value allowed for each length, indexed by that length, so overlong forms fail: C0
    // 80 decodes to 0 in two bytes, below 0x80.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += len;
    return true;
}

// U+200C and U+200D are let through, since some scripts and joined emoji need them; the direction
// controls are hidden because they could reorder the text around a name.
bool Hidden(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
           (cp >= 0x200B && cp <= 0x200F && cp != 0x200C && cp != 0x200D) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
}

}  // namespace

std::optional<LeaderBoardItemData> LeaderBoardItemData::FromRow(const nlohmann::json& row, bool isFloatScore) {
    if (!row.is_object()) return std::nullopt;
    LeaderBoardItemData item(isFloatScore);
    auto name = row.find("userName");
    if (name == row.end() || !name->is_string()) return std::nullopt;
    item.UserName = name->get<std::string>();
    std::optional<std::int64_t> score;
    if (!OptionalString(row, "userId", item.UserId) || !OptionalString(row, "country", item.Country) ||
        !OptionalInteger(row, "rank", item.Rank) || !OptionalInteger(row, isFloatScore ? "DIST" : "SMASH", score)) {
        return std::nullopt;
    }
    // A missing score counts as 0, whereas a missing rank stays empty.
    item.Score = score.value_or(0);
    return item;
}

std::string LeaderBoardItemData::ScoreFormat() const {
    if (!_isFloatScore) return std::to_string(Score);
    const bool negative = Score < 0;
    // Magnitude without overflow at the most negative value.
    const auto magnitude = negative ? 0 - static_cast<std::uint64_t>(Score) : static_cast<std::uint64_t>(Score);
    std::string whole = std::to_string(magnitude / 10);
    // A score of 57 gives whole 5, padded to 05, so 05.7; -5 gives -00.5 and 1234 gives 123.4.
    if (whole.size() < 2) whole.insert(0, 2 - whole.size(), '0');
    return (negative ? "-" : "") + whole + "." + std::to_string(magnitude % 10);
}

std::string ShownName(const std::string& name) {
    std::string out;
    int count = 0;
    std::size_t i = 0;
    while (i < name.size()) {
        const std::size_t start = i;
        char32_t cp = 0;
        if (!NextCodePoint(name, i, cp) || Hidden(cp)) continue;
        // Tested only when a further visible code point turns up, so a name of exactly 20 stays
        // whole and hidden ones at its end add no ellipsis.
        if (count == MaxShownCodePoints) {
            out += "\xE2\x80\xA6";
            break;
        }
        out.append(name, start, i - start);
        ++count;
    }
    return out;
}

}  // namespace game
