#pragma once
// The service's store for many nodes: PostgreSQL holds players, sessions and best values
// (the record), Redis holds the ranks as sorted sets and the players' names (a cache,
// rebuilt from PostgreSQL whenever it is empty, flushed or stale) and the shared request
// budgets. Nodes keep nothing of their own. Every change is committed in PostgreSQL
// (grouped as in the embedded store) before it is answered; Redis is updated after.
//
// Redis keys (under a prefix): "ready" (set once the ranks are complete), "rebuilding"
// (the lock of the node rebuilding), "board:N" (sorted set: score = value, member =
// 15 digits of 10^15-1-seq, 15 of 10^15-1-player, ":" and the player id, so that equal
// values order earlier first, then lower id first), "best:N" (hash: player -> member),
// "players" (hash: player -> two country letters or "--", then the name), "limit:*",
// "inflight" (set of nodes between a commit and its ranks update), "alive:NODE".

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/GameService.h"
#include "server/RedisClient.h"
#include "server/ChangeQueue.h"
#include "server/ScoreStore.h"

namespace fb::service {

class PostgresScoreStore final : public ScoreStore {
public:
    struct Options {
        std::string conninfo;  // libpq: "postgresql://..." or "host=... dbname=..."
        RedisAddress redis;
        std::string keyPrefix = "fb:";
        int sessionsPerPlayer = 4;
        std::chrono::milliseconds sessionIdle = std::chrono::hours(24 * 30);
        bool groupCommit = true;
        std::size_t rebuildBatch = 2000;  // rows per query and per Redis call
        LogSink log;
    };

    // Connects, creates or upgrades the schema (nodes starting at once take turns), and
    // starts the writer and the keeper of the ranks. Throws StoreError if PostgreSQL
    // cannot be reached; Redis may come later.
    explicit PostgresScoreStore(Options options);
    ~PostgresScoreStore() override;

    void Submit(StoreChange change, ChangeDone done) override;
    std::optional<std::int64_t> FindSession(const Digest& sessionHash) const override;
    std::vector<BoardRow> Slice(BoardId board, std::int64_t offset, std::int64_t count) const override;
    std::vector<BoardRow> Last(BoardId board, std::int64_t count) const override;
    std::vector<BoardRow> Around(BoardId board, std::int64_t playerId, std::int64_t n) const override;
    std::int64_t BoardSize(BoardId board) const override;
    std::int64_t PlayerCount() const override;
    StoreHealth Health() const override;

    // Request budgets in Redis, shared by every node on it.
    std::shared_ptr<SharedBudgets> Budgets();
    // Rebuilds the ranks in Redis from PostgreSQL now (unless another node is at it);
    // returns whether this call did it. The keeper calls it whenever the ranks are missing.
    bool RebuildRanks();

    struct Pool;
    struct Writing;

private:
    using Job = ChangeQueue::Job;

    std::optional<std::int64_t> FindStoredSession(const Digest& sessionHash) const;
    void Migrate();
    void WriterLoop();
    void CommitGroup(std::vector<Job>& group);
    void KeeperLoop();
    std::vector<BoardRow> Ranks(BoardId board, const std::string& mode, std::int64_t a, std::int64_t b) const;
    std::string Key(const std::string& name) const { return options_.keyPrefix + name; }
    std::string BoardKey(BoardId board) const { return Key("board:" + std::to_string(board)); }
    std::string BestKey(BoardId board) const { return Key("best:" + std::to_string(board)); }
    void MarkRanksStale() const;
    void Log(const std::string& line) const;

    Options options_;
    std::string nodeId_;  // random, for this process's marks in Redis
    std::unique_ptr<Pool> readers_;
    std::unique_ptr<Writing> writing_;  // the writer's own connection
    mutable RedisPool redis_;

    ChangeQueue queue_;

    mutable std::mutex keeperMutex_;
    mutable std::condition_variable keeperWake_;
    mutable std::atomic<bool> ranksStale_{false};
    std::atomic<bool> rebuilding_{false};

    // Sessions found recently, so that a busy player's reads do not each ask PostgreSQL:
    // held for a second at most (a session dropped on another node is refused within it).
    struct CachedSession {
        std::int64_t playerId;
        std::chrono::steady_clock::time_point checked;
    };
    mutable std::mutex sessionCacheMutex_;
    mutable std::unordered_map<Digest, CachedSession, DigestHash> sessionCache_;

    mutable std::mutex healthMutex_;
    bool writesOk_ = true;
    std::string lastError_;

    std::thread writer_;
    std::thread keeper_;
};

}  // namespace fb::service
