#pragma once
// The game-services service: reads one request object, checks it and its session,
// and answers with one object. Transport-free: the HTTP front end and the game's
// in-process transport both hand it the same three things and get the same answer.
// Reads and refusals are answered on the caller's thread from memory; changes are
// answered once the store's writer has committed them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/RateLimiter.h"
#include "server/RefusalLog.h"
#include "server/ScoreStore.h"
#include "server/ServerMetrics.h"

namespace fb::service {

struct ServiceLimits {
    int requestsPerMinutePerToken = 100;
    int requestsPerMinutePerAddress = 600;  // several players may share one address
    int authenticationsPerMinutePerAddress = 20;

    static ServiceLimits None() { return {0, 0, 0}; }
};

// Request budgets kept outside this process, so that several nodes enforce one limit.
class SharedBudgets {
public:
    virtual ~SharedBudgets() = default;
    // Takes one request from `key`'s budget of `kind` ("token", "address", "auth");
    // refused: the whole seconds to wait. Throws when the budgets cannot be reached.
    virtual std::optional<int> Take(std::string_view kind, const std::string& key, int perMinute) = 0;
};

struct ServiceOptions {
    ServiceLimits limits;
    std::shared_ptr<SharedBudgets> sharedBudgets;  // none: this process keeps the budgets
    std::size_t maxBodyBytes = 16 * 1024;
    LogSink log;                               // refusals and storage failures; none: silent
    std::function<Clock::time_point()> clock;  // none: the steady clock
    ServerMetrics* metrics = nullptr;          // counts refusals by code; none: not counted
    // Where the boards are on the web ("https://boards.example.org"), said in the health
    // answer for the game's leaderboard dialog; empty: not said.
    std::string publicUrl;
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
    RequestKind kind = RequestKind::Invalid;  // what was asked, as far as it could be read
};

class GameService {
public:
    explicit GameService(ScoreStore& store, ServiceOptions options = {});

    using ReplyDone = std::function<void(ServiceReply)>;

    // Calls `done` exactly once: at once for reads and refusals, from the store's
    // writer thread for changes. Never blocks on storage.
    void Handle(const ServiceRequest& request, ReplyDone done);
    // The same, waiting for the answer.
    ServiceReply Handle(const ServiceRequest& request);
    // {"status": "ok" | "degraded" | "starting", "storage": {...}}: degraded while writes
    // fail, an engine is unreachable or the memory is behind the record by more than a
    // second; starting (HTTP 503) until the store serves. With a public address,
    // "web": {"home": URL, "LDR_END_DIST": URL of its page, ...}.
    ServiceReply Health() const;
    static constexpr double kFreshEnoughMs = 1000;
    // Spends one from the address's budget for a request the service does not see (health,
    // an unknown path): refused, the whole seconds to wait.
    std::optional<int> AdmitUnmetered(std::string_view address);
    // Counts a refusal made before the service saw the request (the HTTP layer's).
    void NoteRefusal(std::string_view code);
    // Reports refusal counts not yet logged.
    void FlushLog();

    // An answer object for errors found before a request reaches the service.
    static nlohmann::json ErrorAnswer(std::string_view code, std::string_view message);
    // The public identity of a player: fixed width, so that text order is id order.
    static std::string FormatUserId(std::int64_t playerId);

private:
    // A change to commit before answering, and how its result becomes the answer.
    struct Pending {
        StoreChange change;
        std::function<nlohmann::json(const StoreResult&)> answer;
    };

    static int RetryAfter(const StoreUnavailable& e);
    void Refused(std::string_view code, Clock::time_point now);
    std::optional<int> Take(RateLimiter& local, std::string_view kind, const std::string& key, int perMinute,
                            Clock::time_point now);
    Pending Authenticate(const nlohmann::json& request);
    Pending ChangeUserDetails(const nlohmann::json& request, std::int64_t playerId);
    Pending LogEvent(const nlohmann::json& request, std::int64_t playerId);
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
