/*
 * Gives the store's queued changes a blocking form and keeps running totals of its commits.
 * AuthenticateDevice, SetDisplayName and PostValue fill a StoreChange and hand it to
 * SubmitAndWait, which queues it through Submit and sleeps until its result arrives. RecordGroup
 * feeds the outcome of a whole group to StoreActivity, whose atomics other threads can read
 * meanwhile.
 */
#include "server/ScoreStore.h"

#include <algorithm>
#include <future>

namespace fb::service {

void StoreActivity::Record(std::size_t changes, bool committed, std::size_t failedChanges) {
    constexpr auto relaxed = std::memory_order_relaxed;
    failedChanges_.fetch_add(static_cast<std::int64_t>(failedChanges), relaxed);
    // A failed commit gets no size bucket, so the buckets add up to the number of commits; its
    // failed changes were already counted above.
    if (!committed) {
        failedCommits_.fetch_add(1, relaxed);
        return;
    }
    commits_.fetch_add(1, relaxed);
    committedChanges_.fetch_add(static_cast<std::int64_t>(changes), relaxed);
    const auto size = static_cast<std::int64_t>(changes);
    // The first bound not below the size picks the slot: 5 and 8 both go to index 3 (bound 8), and
    // 1025 to index 11, the extra slot behind the last bound.
    const auto bucket = std::lower_bound(kGroupBounds.begin(), kGroupBounds.end(), size) - kGroupBounds.begin();
    groups_[static_cast<std::size_t>(bucket)].fetch_add(1, relaxed);
}

StoreActivity::Totals StoreActivity::Read() const {
    constexpr auto relaxed = std::memory_order_relaxed;
    Totals t;
    t.commits = commits_.load(relaxed);
    t.committedChanges = committedChanges_.load(relaxed);
    for (std::size_t i = 0; i < groups_.size(); ++i) t.groups[i] = groups_[i].load(relaxed);
    t.failedCommits = failedCommits_.load(relaxed);
    t.failedChanges = failedChanges_.load(relaxed);
    return t;
}

void ScoreStore::RecordGroup(const std::vector<StoreResult>& results, bool committed) {
    const auto failed = std::count_if(results.begin(), results.end(), [](const StoreResult& r) { return r.error != nullptr; });
    activity_.Record(results.size(), committed, static_cast<std::size_t>(failed));
}

StoreResult ScoreStore::SubmitAndWait(StoreChange change) {
    std::promise<StoreResult> promise;
    std::future<StoreResult> result = promise.get_future();
    // The callback may refer to the local promise because get() keeps this frame alive until a
    // value is set. Called from the writer's own thread, this would wait for itself.
    Submit(std::move(change), [&promise](const StoreResult& r) { promise.set_value(r); });
    StoreResult r = result.get();
    if (r.error) std::rethrow_exception(r.error);
    return r;
}

Authentication ScoreStore::AuthenticateDevice(const Digest& deviceHash, const std::optional<std::string>& country,
                                              const Digest& sessionHash) {
    StoreChange c;
    c.kind = StoreChange::Kind::Authenticate;
    c.deviceHash = deviceHash;
    c.country = country;
    c.sessionHash = sessionHash;
    return SubmitAndWait(std::move(c)).authentication;
}

void ScoreStore::SetDisplayName(std::int64_t playerId, const std::string& name) {
    StoreChange c;
    c.kind = StoreChange::Kind::Rename;
    c.playerId = playerId;
    c.name = name;
    SubmitAndWait(std::move(c));
}

bool ScoreStore::PostValue(BoardId board, std::int64_t playerId, std::int64_t value) {
    StoreChange c;
    c.kind = StoreChange::Kind::Post;
    c.board = board;
    c.playerId = playerId;
    c.value = value;
    return SubmitAndWait(std::move(c)).raised;
}

}  // namespace fb::service
