#pragma once
// The stock answers to the two leaderboard queries: "data" (the rows asked for, in the
// service's order) and "first" and "last". A failed answer and an answer without a list
// both give an empty sequence.

#include <optional>
#include <string>
#include <string_view>

#include "platform/backend/Answer.h"
#include "platform/backend/LeaderboardRow.h"
#include "platform/backend/RowSequence.h"

namespace fb::backend {

class LeaderboardAnswer : public Answer {
public:
    using Answer::Answer;

    RowSequence<LeaderboardRow> Data() const { return Rows<LeaderboardRow>("data"); }
    RowSequence<LeaderboardRow> First() const { return Rows<LeaderboardRow>("first"); }
    RowSequence<LeaderboardRow> Last() const { return Rows<LeaderboardRow>("last"); }
    std::optional<std::string> LeaderboardShortCode() const { return String("leaderboardShortCode"); }

protected:
    template <class Row>
    RowSequence<Row> Rows(std::string_view member) const {
        if (HasError() || !Raw().is_object()) return {};
        auto it = Raw().find(member);
        if (it == Raw().end() || !it->is_array()) return {};
        return RowSequence<Row>(Shared(), &*it);
    }
};

class LeaderboardDataAnswer : public LeaderboardAnswer {
public:
    using LeaderboardAnswer::LeaderboardAnswer;
};

class AroundMeAnswer : public LeaderboardAnswer {
public:
    using LeaderboardAnswer::LeaderboardAnswer;
};

}  // namespace fb::backend
