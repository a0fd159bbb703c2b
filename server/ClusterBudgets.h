#pragma once
// Request budgets for a cluster of nodes without a shared call per request: each node
// counts in its own buckets and, every 100 ms, tells the others what it let in per key
// since the last time and takes off what they let in. Over any minute the cluster holds
// a key to its limit plus what the other nodes let in during one reconciliation period
// before they heard (at most one bucket's content each, for a burst that reaches every
// node inside the same 100 ms); a client that keeps to one node is held exactly. Keys
// leave the node only as digests, never as sent.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/GameService.h"
#include "server/RateLimiter.h"

namespace fb::service {

class ClusterBudgets final : public SharedBudgets {
public:
    explicit ClusterBudgets(ServiceLimits limits, std::string nodeId);

    std::optional<int> Take(std::string_view kind, const std::string& key, int perMinute) override;

    // What this node let in since the last call, as messages for the other nodes (each
    // well under 8,000 bytes); empty when nothing was.
    std::vector<std::string> Outgoing();
    // A message from another node (this node's own are ignored); malformed ones too.
    void Incoming(std::string_view message);

    static constexpr std::chrono::milliseconds kPeriod{100};
    static constexpr std::size_t kMostUnsent = std::size_t{1} << 20;

private:
    RateLimiter* LimiterFor(char kind);

    std::string nodeId_;
    RateLimiter token_, address_, auth_;
    std::mutex spentMutex_;
    std::unordered_map<std::string, int> spent_;  // "kind letter + digest" -> count
};

}  // namespace fb::service
