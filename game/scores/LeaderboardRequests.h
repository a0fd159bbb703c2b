/*
 * Builds the four leaderboard queries on one shared template. LeaderboardQuery sets the board's
 * short code in its constructor and offers the setters common to both kinds. Each concrete class
 * picks the request type, the board and the answer class, and the data requests add an offset and
 * a challenge id. When an answer comes, BuildResponse wraps it in the answer class picked there.
 */
#pragma once
// The game's leaderboard queries: rows from a position ("LeaderboardDataRequest") and
// rows around the player ("AroundMeLeaderboardRequest"), one class per board.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/scores/LeaderboardResponses.h"
#include "platform/backend/TypedRequest.h"

namespace fb {

// The setters both kinds of query share.
template <class Self, class AnswerType>
class LeaderboardQuery : public backend::TypedRequest<Self, AnswerType> {
public:
    // Each setter returns the concrete class, so shared and own setters chain in either order:
    // SetEntryCount(10).SetOffset(20) compiles because the first call gives back the data request,
    // not this template. The this-> is needed since With comes from a base that depends on the
    // template parameters, where plain lookup wouldn't find it.
    Self& SetEntryCount(std::int64_t count) { return this->With("entryCount", count); }
    Self& SetIncludeFirst(std::int64_t count) { return this->With("includeFirst", count); }
    Self& SetIncludeLast(std::int64_t count) { return this->With("includeLast", count); }
    Self& SetSocial(bool social) { return this->With("social", social); }
    Self& SetFriendIds(const std::vector<std::string>& ids) { return this->With("friendIds", ids); }
    Self& SetTeamIds(const std::vector<std::string>& ids) { return this->With("teamIds", ids); }
    Self& SetTeamTypes(const std::vector<std::string>& types) { return this->With("teamTypes", types); }

    AnswerType BuildResponse(backend::RawAnswer raw) const override { return AnswerType(std::move(raw)); }

protected:
    LeaderboardQuery(std::string_view typeName, std::string_view board)
        : backend::TypedRequest<Self, AnswerType>(typeName) {
        this->With("leaderboardShortCode", std::string(board));
    }
};

// The board string and the answer class are chosen separately and the compiler doesn't compare
// them, so a class for another board has to change both together.
class LeaderboardDataRequest_LDR_END_DIST
    : public LeaderboardQuery<LeaderboardDataRequest_LDR_END_DIST, LeaderboardDataResponse_LDR_END_DIST> {
public:
    LeaderboardDataRequest_LDR_END_DIST() : LeaderboardQuery("LeaderboardDataRequest", "LDR_END_DIST") {}
    LeaderboardDataRequest_LDR_END_DIST& SetOffset(std::int64_t offset) { return With("offset", offset); }
    LeaderboardDataRequest_LDR_END_DIST& SetChallengeInstanceId(const std::string& id) {
        return With("challengeInstanceId", id);
    }
};

class LeaderboardDataRequest_LDR_BAT_SMASH
    : public LeaderboardQuery<LeaderboardDataRequest_LDR_BAT_SMASH, LeaderboardDataResponse_LDR_BAT_SMASH> {
public:
    LeaderboardDataRequest_LDR_BAT_SMASH() : LeaderboardQuery("LeaderboardDataRequest", "LDR_BAT_SMASH") {}
    LeaderboardDataRequest_LDR_BAT_SMASH& SetOffset(std::int64_t offset) { return With("offset", offset); }
    LeaderboardDataRequest_LDR_BAT_SMASH& SetChallengeInstanceId(const std::string& id) {
        return With("challengeInstanceId", id);
    }
};

// Adds no setters of its own, so an offset or a challenge id on this kind of query doesn't
// compile.
class AroundMeLeaderboardRequest_LDR_END_DIST
    : public LeaderboardQuery<AroundMeLeaderboardRequest_LDR_END_DIST, AroundMeLeaderboardResponse_LDR_END_DIST> {
public:
    AroundMeLeaderboardRequest_LDR_END_DIST() : LeaderboardQuery("AroundMeLeaderboardRequest", "LDR_END_DIST") {}
};

class AroundMeLeaderboardRequest_LDR_BAT_SMASH
    : public LeaderboardQuery<AroundMeLeaderboardRequest_LDR_BAT_SMASH, AroundMeLeaderboardResponse_LDR_BAT_SMASH> {
public:
    AroundMeLeaderboardRequest_LDR_BAT_SMASH() : LeaderboardQuery("AroundMeLeaderboardRequest", "LDR_BAT_SMASH") {}
};

}  // namespace fb
