/*
 * Finds a member by name in one shared helper and converts it only after its JSON kind is checked,
 * because get would throw on a mismatch.
 */
#include "platform/backend/MemberValues.h"

#include <limits>

namespace fb::backend {

namespace {

const nlohmann::json* Find(const nlohmann::json& object, std::string_view name) {
    // Arrays, plain values and the discarded result of a failed parse count as having no members.
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::optional<std::string> StringMember(const nlohmann::json& object, std::string_view name) {
    const auto* m = Find(object, name);
    if (!m || !m->is_string()) return std::nullopt;
    return m->get<std::string>();
}

std::optional<std::int64_t> IntegerMember(const nlohmann::json& object, std::string_view name) {
    const auto* m = Find(object, name);
    if (!m) return std::nullopt;
    // Tested first because is_number_integer is also true for unsigned numbers; without the range
    // check 9223372036854775808 would turn negative.
    if (m->is_number_unsigned()) {
        const auto u = m->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (m->is_number_integer()) return m->get<std::int64_t>();
    return std::nullopt;
}

std::optional<bool> BoolMember(const nlohmann::json& object, std::string_view name) {
    const auto* m = Find(object, name);
    if (!m || !m->is_boolean()) return std::nullopt;
    return m->get<bool>();
}

}  // namespace fb::backend
