#pragma once
// What the service accepts as a player's display name: the players' name rule that the
// game runs too (platform/base/NameRule), so that a name the game accepts is never refused
// here. The name is kept as the rule leaves it: NFC, without blanks around it.

#include <string>
#include <string_view>
#include <variant>

#include "platform/base/NameRule.h"

namespace fb::service {

inline constexpr int kMaxDisplayNameCodePoints = fb::NameRule::MaxCodePoints;

struct NameRefusal {
    std::string message;
};

std::variant<std::string, NameRefusal> CleanDisplayName(std::string_view raw);

}  // namespace fb::service
