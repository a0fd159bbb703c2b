#pragma once
// What the service accepts as a player's display name.

#include <string>
#include <string_view>
#include <variant>

namespace fb::service {

inline constexpr int kMaxDisplayNameCodePoints = 20;

struct NameRefusal {
    std::string message;
};

// Valid UTF-8 only; control characters are dropped, the rest is normalised to NFC,
// and the result must hold 1 to 20 code points. Refused: text direction controls
// (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069), line and paragraph
// separators, and names of nothing but characters that show nothing (format
// characters such as U+200B, U+200D and U+FEFF, fillers, variation selectors).
std::variant<std::string, NameRefusal> CleanDisplayName(std::string_view raw);

// The form in which a search matches names: NFC, case folded, spaces at either end
// dropped, so "ann", "ANN " and "Ann" find one another. Empty for text that is not UTF-8.
std::string SearchForm(std::string_view name);

}  // namespace fb::service
