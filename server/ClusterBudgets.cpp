/*
 * Counts admitted requests per key in this node's own buckets and exchanges the counts with other
 * nodes as short text messages. Take charges a bucket at once and notes each admission in spent_;
 * Outgoing empties those notes into messages; Incoming charges what other nodes report to the same
 * buckets, without noting it, so that news is not passed on again. spent_ has its own mutex, held
 * only while the map is touched.
 */
#include "server/ClusterBudgets.h"

#include <charconv>

#include "server/Tokens.h"

namespace fb::service {

namespace {

char KindLetter(std::string_view kind) {
    if (kind == "token") return 't';
    if (kind == "auth") return 'u';
    return 'a';
}

}  // namespace

ClusterBudgets::ClusterBudgets(ServiceLimits limits, std::string nodeId)
    : nodeId_(std::move(nodeId)),
      token_(limits.requestsPerMinutePerToken),
      address_(limits.requestsPerMinutePerAddress),
      auth_(limits.authenticationsPerMinutePerAddress) {}

RateLimiter* ClusterBudgets::LimiterFor(char kind) {
    switch (kind) {
        case 't': return &token_;
        case 'u': return &auth_;
        case 'a': return &address_;
        default: return nullptr;
    }
}

// The last argument goes unused, since the limits were fixed at construction. An empty result
// means admitted, and only admitted requests are noted for the other nodes.
std::optional<int> ClusterBudgets::Take(std::string_view kind, const std::string& key, int) {
    const Digest d = Sha256(std::string(kind) + ":" + key);
    std::string name(1, KindLetter(kind));
    name += ToHex(d.data(), 16);
    auto wait = LimiterFor(name[0])->Take(name, Clock::now());
    if (!wait) {
        std::lock_guard lock(spentMutex_);
        // Unsent for long (PostgreSQL away) and very many: the others lose some news
        // rather than this node its memory.
        if (spent_.size() >= kMostUnsent) spent_.clear();
        ++spent_[name];
    }
    return wait;
}

std::vector<std::string> ClusterBudgets::Outgoing() {
    std::unordered_map<std::string, int> spent;
    {
        std::lock_guard lock(spentMutex_);
        spent.swap(spent_);
    }
    std::vector<std::string> messages;
    std::string message;
    for (const auto& [name, count] : spent) {
        if (message.empty()) message = nodeId_;
        message += ' ';
        message += name;
        message += '=';
        message += std::to_string(count);
        // The size is tested after adding, so a message may pass 7000 by part of one item. clear()
        // makes the moved-from string surely empty, which the node id at the next message's start
        // depends on.
        if (message.size() > 7000) messages.push_back(std::move(message)), message.clear();
    }
    if (!message.empty()) messages.push_back(std::move(message));
    return messages;
}

void ClusterBudgets::Incoming(std::string_view message) {
    const auto space = message.find(' ');
    if (space == std::string_view::npos || message.substr(0, space) == nodeId_) return;
    const auto now = Clock::now();
    std::string_view rest = message.substr(space + 1);
    while (!rest.empty()) {
        // The last item has no space behind it, so both minimums keep the cut inside the text: for
        // "tab=3 uc=1", 6 characters go first, then the remaining 4.
        const auto end = std::min(rest.find(' '), rest.size());
        const std::string_view item = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const auto equals = item.find('=');
        if (equals == std::string_view::npos || equals < 2) continue;
        int count = 0;
        const auto number = item.substr(equals + 1);
        if (std::from_chars(number.data(), number.data() + number.size(), count).ec != std::errc() || count <= 0) continue;
        if (RateLimiter* limiter = LimiterFor(item[0])) limiter->Spend(std::string(item.substr(0, equals)), count, now);
    }
}

}  // namespace fb::service
