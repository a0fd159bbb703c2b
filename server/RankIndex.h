#pragma once
// One board's order in memory: higher value first, then the value reached earlier,
// then the lower player id. Rank of a player, a slice from any rank and the window
// around a player all cost O(log N) (plus the rows returned).

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

namespace fb::service {

class RankIndex {
public:
    struct Entry {
        std::int64_t playerId = 0;
        std::int64_t value = 0;
        std::uint64_t reachedSeq = 0;  // when the value was reached: lower is earlier
        std::int64_t rank = 0;         // 1-based, unique
    };

    // Keeps a player's highest value: a higher one replaces it (and is reached at
    // `reachedSeq`), an equal or lower one is ignored. Returns whether it changed.
    bool Offer(std::int64_t playerId, std::int64_t value, std::uint64_t reachedSeq);

    std::optional<Entry> Find(std::int64_t playerId) const;
    std::int64_t Size() const { return static_cast<std::int64_t>(order_.size()); }

    // Up to `count` rows from 0-based position `offset`.
    std::vector<Entry> Slice(std::int64_t offset, std::int64_t count) const;
    // The last `count` rows.
    std::vector<Entry> Last(std::int64_t count) const;
    // `n` rows above and below the player with the player's own row; at either end the
    // window slides so that up to 2n + 1 rows come back. Empty if the player has no value.
    std::vector<Entry> Around(std::int64_t playerId, std::int64_t n) const;

private:
    struct Key {
        std::int64_t value;
        std::uint64_t reachedSeq;
        std::int64_t playerId;
    };
    struct Before {
        bool operator()(const Key& a, const Key& b) const {
            if (a.value != b.value) return a.value > b.value;
            if (a.reachedSeq != b.reachedSeq) return a.reachedSeq < b.reachedSeq;
            return a.playerId < b.playerId;
        }
    };
    using Tree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, Before, __gnu_pbds::rb_tree_tag,
                                  __gnu_pbds::tree_order_statistics_node_update>;

    Tree order_;
    std::unordered_map<std::int64_t, Key> byPlayer_;
};

}  // namespace fb::service
