#pragma once
// The game-services service: reads one request object, checks it and its session,
// and answers with one object. Transport-free: the HTTP front end and the game's
// in-process transport both hand it the same three things and get the same answer.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/RateLimiter.h"
#include "server/RefusalLog.h"
#include "server/ScoreStore.h"

namespace fb::service {

struct ServiceLimits {
    int requestsPerMinutePerToken = 100;
    int requestsPerMinutePerAddress = 600;  // several players may share one address
    int authenticationsPerMinutePerAddress = 20;

    static ServiceLimits None() { return {0, 0, 0}; }
};

struct ServiceOptions {
    ServiceLimits limits;
    std::size_t maxBodyBytes = 16 * 1024;
    LogSink log;                               // refusals and storage failures; none: silent
    std::function<Clock::time_point()> clock;  // none: the steady clock
};

struct ServiceRequest {
    std::string_view body;           // the request object as JSON text
    std::string_view authorization;  // "Bearer TOKEN", or empty
    std::string_view address;        // the caller, for the per-address limits
};

struct ServiceReply {
    int status = 200;        // the HTTP status that fits the answer
    nlohmann::json body;     // the answer object
    int retryAfterSeconds = 0;
};

class GameService {
public:
    explicit GameService(ScoreStore& store, ServiceOptions options = {});

    ServiceReply Handle(const ServiceRequest& request);
    // Counts a refusal made before the service saw the request (the HTTP layer's).
    void NoteRefusal(std::string_view code);
    // Reports refusal counts not yet logged.
    void FlushLog();

    // An answer object for errors found before a request reaches the service.
    static nlohmann::json ErrorAnswer(std::string_view code, std::string_view message);
    // The public identity of a player: fixed width, so that text order is id order.
    static std::string FormatUserId(std::int64_t playerId);

private:
    nlohmann::json Authenticate(const nlohmann::json& request);
    nlohmann::json ChangeUserDetails(const nlohmann::json& request, std::int64_t playerId);
    nlohmann::json LogEvent(const nlohmann::json& request, std::int64_t playerId);
    nlohmann::json LogChallengeEvent(const nlohmann::json& request);
    nlohmann::json LeaderboardData(const nlohmann::json& request);
    nlohmann::json AroundMe(const nlohmann::json& request, std::int64_t playerId);
    nlohmann::json Rows(BoardId board, const std::vector<BoardRow>& rows) const;

    ScoreStore& store_;
    ServiceOptions options_;
    RateLimiter perToken_;
    RateLimiter perAddress_;
    RateLimiter authenticationsPerAddress_;
    RefusalLog refusals_;
};

}  // namespace fb::service
