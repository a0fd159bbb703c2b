/*
 * Turns the callback-based Submit into blocking calls: each wrapper fills in a StoreChange and
 * waits for its result.
 */
#include "server/ScoreStore.h"

#include <future>

namespace fb::service {

// Must not be called on the writer's thread, for instance from a ChangeDone: it would wait for a
// commit that thread can no longer make. The callback may refer to the local promise because this
// frame stays until the result is in. Rethrowing the stored exception keeps its type, such as
// StoreUnavailable.
StoreResult ScoreStore::SubmitAndWait(StoreChange change) {
    std::promise<StoreResult> promise;
    std::future<StoreResult> result = promise.get_future();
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
