#pragma once
// The service's codes for the game's two events, their values and its two boards.

#include <string_view>

namespace fb {

struct ScoreCodes {
    static constexpr std::string_view POST_END_DIST = "POST_END_DIST";
    static constexpr std::string_view POST_BAT_SMASH = "POST_BAT_SMASH";
    // The four that the score service names as its constants.
    static constexpr std::string_view SHORT_DISTANCE_LEADER = "LDR_END_DIST";
    static constexpr std::string_view SHORT_DISTANCE_SCORE = "DIST";
    static constexpr std::string_view SHORT_SMASH_LEADER = "LDR_BAT_SMASH";
    static constexpr std::string_view SHORT_SMASH_SCORE = "SMASH";
};

}  // namespace fb
