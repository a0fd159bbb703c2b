#pragma once
// One board's order in memory: higher value first, then the value reached earlier,
// then the lower player id. Rank of a player, a slice from any rank and the window
// around a player cost O(log N) plus a walk over the block counts (N / 512 of them)
// and the rows returned.
//
// The order is a list of sorted blocks of keys (flat arrays, no node per player), with
// the running count before each block; a player's own key sits in a flat slot by id.
// Built from a sorted scan at start in one pass.

#include <cstdint>
#include <climits>
#include <optional>
#include <unordered_map>
#include <vector>

namespace fb::service {

class RankIndex {
public:
    struct Entry {
        std::int64_t playerId = 0;
        std::int64_t value = 0;
        std::uint64_t reachedSeq = 0;  // when the value was reached: lower is earlier
        std::int64_t rank = 0;         // 1-based, unique
    };

    // Blocks split above twice this many keys; small sizes are for tests.
    explicit RankIndex(std::size_t blockSize = 512);

    // Keeps a player's highest value: a higher one replaces it (and is reached at
    // `reachedSeq`), an equal or lower one is ignored. Returns whether it changed.
    bool Offer(std::int64_t playerId, std::int64_t value, std::uint64_t reachedSeq);
    // Replaces the whole index with these best values (one per player), in any order.
    void Load(std::vector<Entry> entries);

    std::optional<Entry> Find(std::int64_t playerId) const;
    std::int64_t Size() const { return size_; }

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
    static bool Before(const Key& a, const Key& b) {
        if (a.value != b.value) return a.value > b.value;
        if (a.reachedSeq != b.reachedSeq) return a.reachedSeq < b.reachedSeq;
        return a.playerId < b.playerId;
    }
    // A player's best; 16 bytes, so that a board of 10^6 players costs 16 MB here.
    struct Slot {
        static constexpr std::int64_t kNone = INT64_MIN;
        std::int64_t value = kNone;
        std::uint64_t reachedSeq = 0;
        bool Present() const { return value != kNone; }
    };

    const Slot* FindSlot(std::int64_t playerId) const;
    Slot& SlotFor(std::int64_t playerId);
    std::size_t BlockOf(const Key& key) const;
    std::int64_t Position(const Key& key) const;
    void Insert(const Key& key);
    void Erase(const Key& key);
    void Recount(std::size_t fromBlock);

    static constexpr std::int64_t kDenseLimit = std::int64_t{1} << 28;

    std::size_t blockSize_;
    std::vector<std::vector<Key>> blocks_;
    std::vector<std::int64_t> before_;  // keys in the blocks before each block
    std::int64_t size_ = 0;
    std::vector<Slot> dense_;
    std::unordered_map<std::int64_t, Slot> spare_;
};

}  // namespace fb::service
