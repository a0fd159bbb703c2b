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
// and the result must hold 1 to 20 code points.
std::variant<std::string, NameRefusal> CleanDisplayName(std::string_view raw);

}  // namespace fb::service
