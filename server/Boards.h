#pragma once
// The boards the service keeps, and the event that feeds each one.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace fb::service {

struct BoardDefinition {
    std::string_view leaderboard;  // "leaderboardShortCode" of the queries
    std::string_view event;        // "eventKey" of the posts
    std::string_view column;       // the event attribute, and the value member of every row
    // Its web page: /boards/PAGE, its title, the heading of its score column, and whether
    // a score is in tenths (the distance board: 457 shows as 45.7, as in the game).
    std::string_view page;
    std::string_view title;
    std::string_view scoreHeading;
    bool tenths;
};

inline constexpr std::array<BoardDefinition, 2> kBoards{{
    {"LDR_END_DIST", "POST_END_DIST", "DIST", "distance", "Endless distance", "Distance", true},
    {"LDR_BAT_SMASH", "POST_BAT_SMASH", "SMASH", "smash", "Dir Odedo", "Bats smashed", false},
}};

using BoardId = std::size_t;  // position in kBoards

std::optional<BoardId> FindBoardByLeaderboard(std::string_view code);
std::optional<BoardId> FindBoardByEvent(std::string_view eventKey);
std::optional<BoardId> FindBoardByPage(std::string_view page);

// Posted values are whole numbers that any JSON reader holds exactly.
inline constexpr long long kMaxBoardValue = (1LL << 53) - 1;

}  // namespace fb::service
