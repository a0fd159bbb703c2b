/*
 * Keeps one board's ranking in memory: players' best values as sorted keys cut into blocks, so
 * that a change moves keys within one block and a rank is a block's start plus a place inside it.
 * A slot for each player holds the value and sequence of that player's key, and is what leads back
 * to the key when it must be found or replaced. Offer and Load change slots and blocks together,
 * then Recount refreshes the running starts in before_. Find, Slice, Last and Around rely on those
 * starts being current.
 */
#include "server/RankIndex.h"

#include <algorithm>

namespace fb::service {

// Zero would stop Load's loop from advancing and leave an empty lower half after a split, so small
// sizes are raised to 2.
RankIndex::RankIndex(std::size_t blockSize) : blockSize_(std::max<std::size_t>(blockSize, 2)) {}

const RankIndex::Slot* RankIndex::FindSlot(std::int64_t playerId) const {
    if (playerId >= 0 && playerId < kDenseLimit) {
        const auto i = static_cast<std::size_t>(playerId);
        // Growing dense_ for a high id also creates slots for lower ids nobody has used; those are
        // not Present and count as unknown.
        return i < dense_.size() && dense_[i].Present() ? &dense_[i] : nullptr;
    }
    auto it = spare_.find(playerId);
    return it == spare_.end() ? nullptr : &it->second;
}

// Creates an empty slot for an unknown player. The reference holds only until the next call, which
// may reallocate dense_.
RankIndex::Slot& RankIndex::SlotFor(std::int64_t playerId) {
    if (playerId >= 0 && playerId < kDenseLimit) {
        const auto i = static_cast<std::size_t>(playerId);
        if (i >= dense_.size()) {
            // Grows by half when full, but never past what was reserved for a known count.
            if (i >= dense_.capacity()) dense_.reserve(std::max(i + 1, dense_.capacity() + dense_.capacity() / 2));
            dense_.resize(i + 1);
        }
        return dense_[i];
    }
    return spare_[playerId];
}

// Returns true only if the value was taken. An equal value is refused, so the player keeps the
// earlier sequence and its place.
bool RankIndex::Offer(std::int64_t playerId, std::int64_t value, std::uint64_t reachedSeq) {
    Slot& slot = SlotFor(playerId);
    if (slot.Present()) {
        if (value <= slot.value) return false;
        // The old key is built from the slot, so it must leave the blocks before the slot is
        // overwritten.
        Erase(Key{slot.value, slot.reachedSeq, playerId});
    }
    slot = Slot{value, reachedSeq};
    Insert(Key{value, reachedSeq, playerId});
    return true;
}

void RankIndex::Load(std::vector<Entry> entries) {
    blocks_.clear();
    before_.clear();
    dense_.clear();
    spare_.clear();
    size_ = 0;
    std::int64_t highest = -1;
    for (const Entry& e : entries) {
        if (e.playerId < kDenseLimit) highest = std::max(highest, e.playerId);
    }
    // With no dense ids highest stays -1 and this reserves nothing.
    dense_.reserve(static_cast<std::size_t>(highest + 1));
    std::vector<Key> keys;
    keys.reserve(entries.size());
    for (const Entry& e : entries) {
        Slot& slot = SlotFor(e.playerId);
        if (slot.Present() && e.value <= slot.value) continue;
        slot = Slot{e.value, e.reachedSeq};
        keys.push_back(Key{e.value, e.reachedSeq, e.playerId});
    }
    entries.clear();
    entries.shrink_to_fit();
    std::sort(keys.begin(), keys.end(), Before);
    // A player offered twice keeps only the higher key, which sorts first.
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [this](const Key& k) {
                                  const Slot* s = FindSlot(k.playerId);
                                  return s->value != k.value || s->reachedSeq != k.reachedSeq;
                              }),
               keys.end());
    // Blocks start at half the size that makes Insert split, which leaves room for later inserts.
    for (std::size_t at = 0; at < keys.size(); at += blockSize_) {
        const std::size_t end = std::min(keys.size(), at + blockSize_);
        blocks_.emplace_back(keys.begin() + static_cast<std::ptrdiff_t>(at), keys.begin() + static_cast<std::ptrdiff_t>(end));
    }
    size_ = static_cast<std::int64_t>(keys.size());
    Recount(0);
}

// Needs at least one block and no empty ones, since it reads each probed block's last key.
std::size_t RankIndex::BlockOf(const Key& key) const {
    // The first block whose last key is not before this one; past the end: the last.
    auto it = std::partition_point(blocks_.begin(), blocks_.end(),
                                   [&](const std::vector<Key>& b) { return Before(b.back(), key); });
    if (it == blocks_.end()) return blocks_.size() - 1;
    return static_cast<std::size_t>(it - blocks_.begin());
}

std::int64_t RankIndex::Position(const Key& key) const {
    const std::size_t b = BlockOf(key);
    const auto& block = blocks_[b];
    const auto at = std::lower_bound(block.begin(), block.end(), key, Before) - block.begin();
    return before_[b] + at;
}

void RankIndex::Insert(const Key& key) {
    if (blocks_.empty()) blocks_.emplace_back();
    // Erase may leave a single empty block, which BlockOf could not search.
    const std::size_t b = blocks_.size() == 1 && blocks_[0].empty() ? 0 : BlockOf(key);
    auto& block = blocks_[b];
    block.insert(std::lower_bound(block.begin(), block.end(), key, Before), key);
    ++size_;
    if (block.size() > 2 * blockSize_) {
        // With blockSize_ 2, a fifth key splits the block into 2 and 3. The upper part is copied
        // out first, because inserting into blocks_ may invalidate the block reference.
        std::vector<Key> upper(block.begin() + static_cast<std::ptrdiff_t>(blockSize_), block.end());
        block.resize(blockSize_);
        block.shrink_to_fit();
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
    }
    Recount(b);
}

void RankIndex::Erase(const Key& key) {
    const std::size_t b = BlockOf(key);
    auto& block = blocks_[b];
    auto it = std::lower_bound(block.begin(), block.end(), key, Before);
    if (it == block.end() || it->playerId != key.playerId) return;
    block.erase(it);
    --size_;
    // Emptied blocks go, except the last one left, to keep BlockOf's searches valid.
    if (block.empty() && blocks_.size() > 1) blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
    // Starting one block back stays in range even when the removed block was the final one.
    Recount(b == 0 ? 0 : b - 1);
}

// Starts before fromBlock must still be right, as the count resumes from the preceding block.
void RankIndex::Recount(std::size_t fromBlock) {
    before_.resize(blocks_.size());
    std::int64_t count = fromBlock == 0 ? 0 : before_[fromBlock - 1] + static_cast<std::int64_t>(blocks_[fromBlock - 1].size());
    for (std::size_t b = fromBlock; b < blocks_.size(); ++b) {
        before_[b] = count;
        count += static_cast<std::int64_t>(blocks_[b].size());
    }
}

std::optional<RankIndex::Entry> RankIndex::Find(std::int64_t playerId) const {
    const Slot* s = FindSlot(playerId);
    if (!s) return std::nullopt;
    const Key key{s->value, s->reachedSeq, playerId};
    return Entry{playerId, s->value, s->reachedSeq, Position(key) + 1};
}

std::vector<RankIndex::Entry> RankIndex::Slice(std::int64_t offset, std::int64_t count) const {
    std::vector<Entry> rows;
    if (offset < 0) offset = 0;
    if (count <= 0 || offset >= Size()) return rows;
    count = std::min(count, Size() - offset);
    rows.reserve(static_cast<std::size_t>(count));
    // The last block that starts at or before the offset.
    std::size_t b = static_cast<std::size_t>(std::upper_bound(before_.begin(), before_.end(), offset) - before_.begin()) - 1;
    std::size_t i = static_cast<std::size_t>(offset - before_[b]);
    for (std::int64_t n = 0; n < count; ++n) {
        while (i >= blocks_[b].size()) {
            ++b;
            i = 0;
        }
        const Key& k = blocks_[b][i++];
        rows.push_back(Entry{k.playerId, k.value, k.reachedSeq, offset + n + 1});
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
    // Near either end the window shifts instead of shrinking: with 10 players and n = 2, rank 10
    // gives start 5 and ranks 6 to 10, and rank 1 gives ranks 1 to 5. Boards smaller than the
    // window start at 0 and Slice trims the count.
    const std::int64_t start = std::clamp<std::int64_t>(position - n, 0, std::max<std::int64_t>(0, Size() - window));
    return Slice(start, window);
}

}  // namespace fb::service
