#pragma once
// One row of a leaderboard answer. Each row object is made anew from the answer's list
// while the list is walked.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace fb::backend {

class LeaderboardRow {
public:
    explicit LeaderboardRow(nlohmann::json row) : row_(std::move(row)) {}
    virtual ~LeaderboardRow() = default;

    std::string UserId() const;
    std::string UserName() const;
    std::optional<std::string> Country() const;
    std::optional<std::int64_t> Rank() const;

    const nlohmann::json& Raw() const { return row_; }

protected:
    std::optional<std::int64_t> Integer(std::string_view member) const;

private:
    nlohmann::json row_;
};

}  // namespace fb::backend
