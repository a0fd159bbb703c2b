#pragma once
// Rows of the two boards: the stock row plus the board's value column, which has no
// value when the row lacks it. The class names drop the leading underscore of the
// service's row names (C++ reserves such names); the members read keep the wire names.

#include <cstdint>
#include <optional>

#include "platform/backend/LeaderboardRow.h"

namespace fb {

class LeaderboardEntry_LDR_END_DIST : public backend::LeaderboardRow {
public:
    using LeaderboardRow::LeaderboardRow;
    // Tenths of a distance unit.
    std::optional<std::int64_t> DIST() const { return Integer("DIST"); }
};

class LeaderboardEntry_LDR_BAT_SMASH : public backend::LeaderboardRow {
public:
    using LeaderboardRow::LeaderboardRow;
    std::optional<std::int64_t> SMASH() const { return Integer("SMASH"); }
};

}  // namespace fb
