#pragma once
// One leaderboard row as the game keeps it, read from the service's row object. Rows are
// read defensively: a row that is not an object, has no string "userName", or carries a
// member of the wrong type is skipped (FromRow gives nothing). A missing rank is kept as
// missing, so the row shows no number.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace game {

class LeaderBoardItemData {
public:
    explicit LeaderBoardItemData(bool isFloatScore) : _isFloatScore(isFloatScore) {}

    // `scoreMember` is "DIST" or "SMASH".
    static std::optional<LeaderBoardItemData> FromRow(const nlohmann::json& row, bool isFloatScore);

    bool IsFloatScore() const { return _isFloatScore; }
    std::string UserId, UserName, Country;
    std::optional<std::int64_t> Rank;
    std::int64_t Score = 0;

    // Distance rows: tenths as "N.M" with at least two integer digits (integer division,
    // no locale); smash rows: the count.
    std::string ScoreFormat() const;

private:
    bool _isFloatScore;
};

// A name from the service as safe plain text: control characters, line breaks and
// invalid UTF-8 removed, cut to MaxShownCodePoints (with "…").
std::string ShownName(const std::string& name);
constexpr int MaxShownCodePoints = 20;

}  // namespace game
