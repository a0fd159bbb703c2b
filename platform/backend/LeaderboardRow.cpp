/*
 * Reads the members of a row's JSON through shared helpers, so one that is absent or of another
 * kind never throws.
 */
#include "platform/backend/LeaderboardRow.h"

#include "platform/backend/MemberValues.h"

namespace fb::backend {

// A row without "userId" and one holding an empty text read alike.
std::string LeaderboardRow::UserId() const { return StringMember(row_, "userId").value_or(""); }

std::string LeaderboardRow::UserName() const { return StringMember(row_, "userName").value_or(""); }

std::optional<std::string> LeaderboardRow::Country() const { return StringMember(row_, "country"); }

std::optional<std::int64_t> LeaderboardRow::Rank() const { return IntegerMember(row_, "rank"); }

std::optional<std::int64_t> LeaderboardRow::Integer(std::string_view member) const {
    return IntegerMember(row_, member);
}

}  // namespace fb::backend
