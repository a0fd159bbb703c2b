/*
 * Take and Spend hold the one mutex while Refilled brings the key's bucket up to date and they
 * change its tokens; Refilled and Forget rely on that lock.
 */
#include "server/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace fb::service {

RateLimiter::RateLimiter(int perMinute) : capacity_(perMinute), perSecond_(perMinute / 60.0) {}

std::optional<int> RateLimiter::Take(const std::string& key, Clock::time_point now) {
    if (capacity_ <= 0) return std::nullopt;
    std::lock_guard lock(mutex_);
    Bucket& b = Refilled(key, now);
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return std::nullopt;
    }
    // At 30 per minute perSecond_ is 0.5, so an empty bucket gives 2 seconds and one at -30 gives
    // 62.
    return std::max(1, static_cast<int>(std::ceil((1.0 - b.tokens) / perSecond_)));
}

void RateLimiter::Spend(const std::string& key, double count, Clock::time_point now) {
    if (capacity_ <= 0 || count <= 0) return;
    std::lock_guard lock(mutex_);
    Bucket& b = Refilled(key, now);
    b.tokens = std::max(-capacity_, b.tokens - count);
}

RateLimiter::Bucket& RateLimiter::Refilled(const std::string& key, Clock::time_point now) {
    // Sweep before the lookup: afterwards it could erase the full bucket whose reference is
    // returned.
    if (now - lastSweep_ > std::chrono::minutes(1)) Forget(now);
    auto [it, added] = buckets_.try_emplace(key, Bucket{capacity_, now});
    Bucket& b = it->second;
    if (!added) {
        const double elapsed = std::chrono::duration<double>(now - b.updated).count();
        if (elapsed > 0) b.tokens = std::min(capacity_, b.tokens + elapsed * perSecond_);
        // Never moves back, so a caller with an older time cannot cause the same interval to be
        // refilled twice.
        b.updated = std::max(b.updated, now);
    }
    return b;
}

void RateLimiter::Forget(Clock::time_point now) {
    lastSweep_ = now;
    // A bucket that would be full again is the same as no bucket.
    std::erase_if(buckets_, [&](const auto& entry) {
        const Bucket& b = entry.second;
        return b.tokens + std::chrono::duration<double>(now - b.updated).count() * perSecond_ >= capacity_;
    });
}

}  // namespace fb::service
