#pragma once
// Reading members of answer and row objects: a member that is absent or of another
// kind reads as no value, never as an error.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace fb::backend {

std::optional<std::string> StringMember(const nlohmann::json& object, std::string_view name);
// A JSON integer within the signed 64-bit range; fractions and larger numbers give none.
std::optional<std::int64_t> IntegerMember(const nlohmann::json& object, std::string_view name);
std::optional<bool> BoolMember(const nlohmann::json& object, std::string_view name);

}  // namespace fb::backend
