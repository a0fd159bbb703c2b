// The rank index against a plain sorted list, on random boards with many ties.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "server/RankIndex.h"

namespace fb::service {
namespace {

// Checks RankIndex by giving the same offers to a simple model and comparing ranks, slices and
// windows. The model keeps one row per player twice, in a sorted vector and in a map by player,
// and both must change together. Ranks come from a binary search in the vector, slow to update but
// easy to trust as a reference. A sequence number that grows with each offer stands for time, so
// model and index must get the same one.
struct Plain {
    struct Row {
        std::int64_t value;
        std::uint64_t seq;
        std::int64_t player;
    };
    // The values are swapped between the two sides, so higher values come first, while seq and
    // player go in rising order. A row with value 100 goes before one with 90, because 90 < 100
    // decides it whatever the seq.
    static bool Before(const Row& a, const Row& b) {
        return std::tie(b.value, a.seq, a.player) < std::tie(a.value, b.seq, b.player);
    }

    void Offer(std::int64_t player, std::int64_t value, std::uint64_t seq) {
        auto it = best.find(player);
        if (it != best.end()) {
            // An equal value returns here too, so the player keeps the earlier seq and does not
            // lose a place among ties.
            if (value <= it->second.value) return;
            // The old row is found by its own contents, so this must happen before best is
            // overwritten. No two rows compare equal, since each player has one, so the search
            // lands exactly on it.
            rows.erase(std::lower_bound(rows.begin(), rows.end(), it->second, Before));
        }
        Row row{value, seq, player};
        best[player] = row;
        rows.insert(std::lower_bound(rows.begin(), rows.end(), row, Before), row);
    }
    // Counts from 1. The player must have a row, because at throws for an unknown one.
    std::int64_t Rank(std::int64_t player) const {
        const Row& row = best.at(player);
        return std::lower_bound(rows.begin(), rows.end(), row, Before) - rows.begin() + 1;
    }

    std::vector<Row> rows;
    std::unordered_map<std::int64_t, Row> best;
};

// Compares the rows it is given with the model from the zero-based position from, so the first
// must have rank from + 1. It does not check how many rows there are; callers that care compare
// the size themselves.
void ExpectRows(const Plain& plain, const std::vector<RankIndex::Entry>& got, std::int64_t from) {
    for (std::size_t i = 0; i < got.size(); ++i) {
        const auto& want = plain.rows.at(static_cast<std::size_t>(from) + i);
        ASSERT_EQ(got[i].playerId, want.player) << "row " << i << " from " << from;
        ASSERT_EQ(got[i].value, want.value);
        ASSERT_EQ(got[i].rank, from + static_cast<std::int64_t>(i) + 1);
    }
}

TEST(RankIndex, AgreesWithASortedListOnRandomBoardsWithTies) {
    constexpr int kPlayers = 3000;
    constexpr int kOperations = 20000;
    // A fixed seed makes a failing run repeatable.
    std::mt19937_64 random(8);
    RankIndex index;
    Plain plain;
    std::uint64_t seq = 1;
    auto pick = [&](std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(random);
    };

    for (int op = 0; op < kOperations; ++op) {
        const std::int64_t player = pick(1, kPlayers);
        // A narrow value range makes equal values, so the tie rules decide most orders.
        const std::int64_t value = pick(0, 60);
        // Worked out before the offer, which changes the model. The count test comes first because
        // best[player] would otherwise insert an empty row for an unknown player.
        const bool was = plain.best.count(player) && value > plain.best[player].value;
        const bool isNew = !plain.best.count(player);
        plain.Offer(player, value, seq);
        ASSERT_EQ(index.Offer(player, value, seq), was || isNew);
        // Grows even when the offer was refused, so no two offers share a seq and ties here are
        // settled by time alone.
        ++seq;
        ASSERT_EQ(index.Size(), static_cast<std::int64_t>(plain.rows.size()));

        // May pick a player with no row yet, which must give no result from Find and an empty
        // window from Around.
        const std::int64_t probe = pick(1, kPlayers);
        auto found = index.Find(probe);
        ASSERT_EQ(found.has_value(), plain.best.count(probe) == 1);
        if (found) {
            ASSERT_EQ(found->rank, plain.Rank(probe));
            ASSERT_EQ(found->value, plain.best[probe].value);
            const std::int64_t n = pick(0, 6);
            const auto around = index.Around(probe, n);
            const std::int64_t size = index.Size();
            const std::int64_t window = std::min(2 * n + 1, size);
            // Works out the expected zero-based start. With 100 rows, n = 3 and rank 2 it is 2 - 1
            // - 3 = -2, raised to 0; with rank 99 it is 95, lowered to 93 so that seven rows fit.
            // The window is never larger than the board, so the upper bound cannot be negative.
            const std::int64_t start = std::clamp(found->rank - 1 - n, std::int64_t{0}, size - window);
            ASSERT_EQ(static_cast<std::int64_t>(around.size()), window);
            ExpectRows(plain, around, start);
        } else {
            ASSERT_TRUE(index.Around(probe, 2).empty());
        }

        // Goes up to two past the end. With 50 rows, offset 52 and count 5 the expected size is
        // max(0, min(5, -2)) = 0.
        const std::int64_t offset = pick(0, index.Size() + 2);
        const std::int64_t count = pick(0, 12);
        const auto slice = index.Slice(offset, count);
        ASSERT_EQ(static_cast<std::int64_t>(slice.size()),
                  std::max<std::int64_t>(0, std::min(count, index.Size() - offset)));
        ExpectRows(plain, slice, offset);
        const auto last = index.Last(count);
        // Last returns its rows in board order. The start comes from the number returned, because
        // count may be larger than the board.
        ExpectRows(plain, last, index.Size() - static_cast<std::int64_t>(last.size()));

        // Comparing the whole board is slow, so it is done only now and then, and once more at the
        // end.
        if (op % 4000 == 0) ExpectRows(plain, index.Slice(0, index.Size()), 0);
    }
    ExpectRows(plain, index.Slice(0, index.Size()), 0);
}

TEST(RankIndex, EqualValuesRankByTimeThenByPlayer) {
    RankIndex index;
    index.Offer(7, 100, 5);
    index.Offer(3, 100, 9);   // same value, reached later
    index.Offer(9, 100, 5);   // same value and time: the higher player id goes after
    index.Offer(4, 100, 1);   // same value, earliest
    EXPECT_FALSE(index.Offer(4, 100, 20));  // the same value again keeps the earlier time
    EXPECT_FALSE(index.Offer(7, 50, 21));   // a lower value is ignored
    std::vector<std::int64_t> order;
    for (const auto& e : index.Slice(0, 10)) order.push_back(e.playerId);
    // Player 4 leads with seq 1, 7 and 9 share seq 5 and go by id, and 3 has seq 9. Had the
    // refused offer with seq 20 replaced the time, 4 would be last.
    EXPECT_EQ(order, (std::vector<std::int64_t>{4, 7, 9, 3}));
}


// Small blocks split and empty on almost every change; a board loaded in any order (with
// ids far beyond the dense range among them) then goes on as if offered one by one.
TEST(RankIndex, LoadedBoardsAndTinyBlocksAgreeWithASortedList) {
    for (const std::size_t blockSize : {std::size_t{2}, std::size_t{7}}) {
        std::mt19937_64 random(blockSize);
        auto pick = [&](std::int64_t lo, std::int64_t hi) {
            return std::uniform_int_distribution<std::int64_t>(lo, hi)(random);
        };
        // Moves every tenth id up by 2^40, so 10 becomes 1099511627786 while 11 stays 11. Ids stay
        // distinct.
        auto playerAt = [](std::int64_t i) { return i % 10 == 0 ? (std::int64_t{1} << 40) + i : i; };
        Plain plain;
        std::vector<RankIndex::Entry> start;
        std::uint64_t seq = 1;
        for (std::int64_t i = 1; i <= 400; ++i) {
            const std::int64_t value = pick(0, 30);
            plain.Offer(playerAt(i), value, seq);
            // Uses the seq the model has just received and only then moves on. The rank is given
            // as 0, and the comparison after Load expects real ranks.
            start.push_back(RankIndex::Entry{playerAt(i), value, seq++, 0});
        }
        std::shuffle(start.begin(), start.end(), random);
        RankIndex index(blockSize);
        index.Load(start);
        ExpectRows(plain, index.Slice(0, index.Size()), 0);
        for (int op = 0; op < 3000; ++op) {
            // Only 1 to 400 were loaded, so about a third of the picks are outside that range and
            // bring in new players.
            const std::int64_t player = playerAt(pick(1, 600));
            // Reaches above the loaded maximum of 30, so even the leaders can still be overtaken.
            const std::int64_t value = pick(0, 40);
            plain.Offer(player, value, seq);
            index.Offer(player, value, seq++);
            const auto found = index.Find(player);
            // The player has a row whether or not the offer was taken, since a first offer is
            // accepted at any value.
            ASSERT_TRUE(found);
            ASSERT_EQ(found->rank, plain.Rank(player)) << "block size " << blockSize;
            if (op % 100 == 0) ExpectRows(plain, index.Slice(0, index.Size()), 0);
        }
        ExpectRows(plain, index.Slice(0, index.Size()), 0);
        ExpectRows(plain, index.Last(5), index.Size() - 5);
    }
}

}  // namespace
}  // namespace fb::service
