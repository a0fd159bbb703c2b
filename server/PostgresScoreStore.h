#pragma once
// The service's store for many nodes: PostgreSQL holds players, sessions and best values
// (the record, and its change stream); every node answers ranks from its own memory, a
// BoardMemory that its ChangeFollower keeps in step with the record. Changes are committed
// in PostgreSQL (grouped as in the embedded store; all posts of a group in one
// statement) before they are answered, and applied to this node's memory at once, so a
// poster sees its own post at once on the node that took it; other nodes see it within
// their follower's delay (health shows how long).
//
// PostgreSQL down: reads go on from memory (health "degraded"), sessions this node has
// seen stay good, changes are refused (UNAVAILABLE), and everything comes back by itself.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "server/BoardMemory.h"
#include "server/ChangeFollower.h"
#include "server/ChangeQueue.h"
#include "server/ClusterBudgets.h"
#include "server/GameService.h"
#include "server/ScoreStore.h"

namespace fb::service {

class PostgresScoreStore final : public ScoreStore {
public:
    struct Options {
        std::string conninfo;  // libpq: "postgresql://..." or "host=... dbname=..."
        int sessionsPerPlayer = 4;
        std::chrono::milliseconds sessionIdle = std::chrono::hours(24 * 30);
        // A session this node has seen is asked after again this often (a session dropped
        // on another node is refused within about this long).
        std::chrono::milliseconds sessionRecheck = std::chrono::seconds(1);
        bool groupCommit = true;
        ServiceLimits limits;  // for the budgets shared with the other nodes
        std::size_t followBatch = 5000;
        LogSink log;
    };

    // Connects and prepares the schema (see PostgresSchema.h), then loads the boards and
    // catches up in the background (WaitUntilReady). Throws StoreError if PostgreSQL
    // cannot be reached or the database is not one this build can use.
    explicit PostgresScoreStore(Options options);
    ~PostgresScoreStore() override;

    void Submit(StoreChange change, ChangeDone done) override;
    std::optional<std::int64_t> FindSession(const Digest& sessionHash) const override;
    std::vector<BoardRow> Slice(BoardId board, std::int64_t offset, std::int64_t count) const override;
    std::vector<BoardRow> Last(BoardId board, std::int64_t count) const override;
    std::vector<BoardRow> Around(BoardId board, std::int64_t playerId, std::int64_t n) const override;
    std::int64_t BoardSize(BoardId board) const override;
    std::int64_t PlayerCount() const override;
    std::vector<BoardRow> FindByName(BoardId board, const std::string& searchForm, std::size_t most) const override;
    std::int64_t ChangedAtMs(BoardId board) const override;
    StoreHealth Health() const override;
    bool WaitUntilReady(std::chrono::milliseconds timeout) override;

    // Request budgets counted on this node and reconciled with the others (ClusterBudgets).
    std::shared_ptr<SharedBudgets> Budgets() { return budgets_; }

    struct Pool;

private:
    using Job = ChangeQueue::Job;
    struct CachedSession {
        std::int64_t playerId;  // -1: no such session
        std::chrono::steady_clock::time_point checked;
    };

    void WriterLoop();
    void CommitGroup(std::vector<Job>& group);
    void RefresherLoop();
    std::optional<std::int64_t> LookUpSession(const Digest& sessionHash) const;
    void RememberSession(const Digest& sessionHash, std::int64_t playerId) const;
    void NeedsServing() const;
    void Log(const std::string& line) const;

    Options options_;
    std::string nodeId_;
    BoardMemory memory_;
    std::shared_ptr<ClusterBudgets> budgets_;
    std::unique_ptr<Pool> readers_;
    std::unique_ptr<Pool> writers_;  // the writer's own connection
    ChangeQueue queue_;
    ChangeFollower follower_;

    mutable std::shared_mutex sessionsMutex_;
    mutable std::unordered_map<Digest, CachedSession, DigestHash> sessions_;
    mutable std::mutex recheckMutex_;
    mutable std::condition_variable recheckWake_;
    mutable std::unordered_set<Digest, DigestHash> recheck_;
    std::atomic<bool> stopping_{false};

    mutable std::mutex healthMutex_;
    bool writesOk_ = true;
    std::string lastError_;

    std::thread writer_;
    std::thread refresher_;
};

}  // namespace fb::service
