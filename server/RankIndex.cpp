#include "server/RankIndex.h"

#include <algorithm>

namespace fb::service {

bool RankIndex::Offer(std::int64_t playerId, std::int64_t value, std::uint64_t reachedSeq) {
    const Key key{value, reachedSeq, playerId};
    auto it = byPlayer_.find(playerId);
    if (it != byPlayer_.end()) {
        if (value <= it->second.value) return false;
        order_.erase(it->second);
        it->second = key;
    } else {
        byPlayer_.emplace(playerId, key);
    }
    order_.insert(key);
    return true;
}

std::optional<RankIndex::Entry> RankIndex::Find(std::int64_t playerId) const {
    auto it = byPlayer_.find(playerId);
    if (it == byPlayer_.end()) return std::nullopt;
    const Key& k = it->second;
    return Entry{k.playerId, k.value, k.reachedSeq, static_cast<std::int64_t>(order_.order_of_key(k)) + 1};
}

std::vector<RankIndex::Entry> RankIndex::Slice(std::int64_t offset, std::int64_t count) const {
    std::vector<Entry> rows;
    if (offset < 0) offset = 0;
    if (count <= 0 || offset >= Size()) return rows;
    count = std::min(count, Size() - offset);
    rows.reserve(static_cast<std::size_t>(count));
    auto it = order_.find_by_order(static_cast<std::size_t>(offset));
    for (std::int64_t i = 0; i < count; ++i, ++it) {
        rows.push_back(Entry{it->playerId, it->value, it->reachedSeq, offset + i + 1});
    }
    return rows;
}

std::vector<RankIndex::Entry> RankIndex::Last(std::int64_t count) const {
    count = std::clamp<std::int64_t>(count, 0, Size());
    return Slice(Size() - count, count);
}

std::vector<RankIndex::Entry> RankIndex::Around(std::int64_t playerId, std::int64_t n) const {
    auto me = Find(playerId);
    if (!me || n < 0) return {};
    const std::int64_t window = 2 * n + 1;
    const std::int64_t position = me->rank - 1;
    const std::int64_t start = std::clamp<std::int64_t>(position - n, 0, std::max<std::int64_t>(0, Size() - window));
    return Slice(start, window);
}

}  // namespace fb::service
