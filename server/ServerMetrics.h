#pragma once
// The service's counters for operators, written out in the Prometheus text format (0.0.4):
// requests by kind and HTTP status with their latency, refusals by reason, and what
// collectors add when the text is asked for (connections, the store's commits and
// errors, the rank indexes, a node's lag behind the record). Counting is lock-free
// (relaxed atomics) except for refusals, which are rare and keyed by their code.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace fb::service {

class ScoreStore;

// What a request asked for, as the metrics and the access log name it.
enum class RequestKind : std::uint8_t {
    Authenticate,    // .DeviceAuthenticationRequest
    Rename,          // .ChangeUserDetailsRequest
    Post,            // .LogEventRequest
    Leaderboard,     // .LeaderboardDataRequest
    AroundMe,        // .AroundMeLeaderboardRequest
    ChallengeEvent,  // .LogChallengeEventRequest
    Invalid,         // a request object of no known class, or no object at all
    Health,          // GET /v1/health
    Page,            // a board page
    Search,          // a board page asked for one player (by name or id)
    Static,          // a stylesheet, icon or flag
    Metrics,         // GET /metrics on the metrics listener
    NotFound,        // any other path
    Unreadable,      // not read whole: header or body too large, bad HTTP
};
inline constexpr std::size_t kRequestKinds = static_cast<std::size_t>(RequestKind::Unreadable) + 1;
std::string_view KindName(RequestKind kind);

// Lines of the text format, with their families' HELP and TYPE once each.
class MetricsText {
public:
    void Family(std::string_view name, std::string_view type, std::string_view help);
    // `labels`: pairs of name and value; values are escaped here.
    void Sample(std::string_view name, const std::vector<std::pair<std::string_view, std::string>>& labels, double value);
    void Sample(std::string_view name, double value) { Sample(name, {}, value); }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

class ServerMetrics {
public:
    // Upper bounds of the latency buckets, in seconds.
    static constexpr std::array<double, 15> kLatencyBounds{0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                           0.05,   0.1,     0.25,   0.5,   1,      2.5,    5};

    // One answer written (or given up on), from the end of the request's reading to the end of writing.
    void Answered(RequestKind kind, int status, std::chrono::nanoseconds took);
    // A request or connection refused, by the code of the refusal ("RATE_LIMITED", "TOO_SLOW" ...).
    void Refused(std::string_view reason);

    // Adds families of values read when the text is asked for. Call before serving.
    void AddCollector(std::function<void(MetricsText&)> collect);
    // The store's families: commits and their group sizes, write errors, players, the
    // rank indexes and, for a node of many, its lag behind the record.
    void WatchStore(const ScoreStore& store);

    std::string Text() const;

    // The answers of one kind and status so far (for tests).
    std::int64_t Count(RequestKind kind, int status) const;

private:
    static constexpr std::array<int, 13> kStatuses{200, 304, 400, 401, 403, 404, 405, 413, 429, 431, 500, 503, 0};
    static std::size_t StatusSlot(int status);

    struct PerKind {
        std::array<std::atomic<std::int64_t>, kStatuses.size()> byStatus{};
        std::array<std::atomic<std::int64_t>, kLatencyBounds.size() + 1> buckets{};
        std::atomic<std::int64_t> nanoseconds{0};
    };
    std::array<PerKind, kRequestKinds> kinds_{};

    mutable std::mutex refusalsMutex_;
    std::map<std::string, std::int64_t, std::less<>> refusals_;

    std::vector<std::function<void(MetricsText&)>> collectors_;
};

}  // namespace fb::service
