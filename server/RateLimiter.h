#pragma once
// Per-key request budgets: each key may make `perMinute` requests in any minute, as
// a bucket that refills evenly. Keys that have refilled completely are forgotten, so
// memory follows the number of recent callers, not of all callers ever.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace fb::service {

using Clock = std::chrono::steady_clock;

class RateLimiter {
public:
    // perMinute <= 0: no limit.
    explicit RateLimiter(int perMinute);

    // Takes one request from the key's budget. Refused: the whole seconds to wait.
    std::optional<int> Take(const std::string& key, Clock::time_point now);
    // Takes `count` from the key's budget for requests let in elsewhere (another node), at
    // most down to one whole budget in debt, which later requests pay back.
    void Spend(const std::string& key, double count, Clock::time_point now);

private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };
    void Forget(Clock::time_point now);
    Bucket& Refilled(const std::string& key, Clock::time_point now);

    double capacity_;
    double perSecond_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point lastSweep_{};
};

}  // namespace fb::service
