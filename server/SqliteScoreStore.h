#pragma once
// The service's store on one SQLite file in WAL mode. Changes go to one writer thread
// that commits everything waiting in one transaction (each change in its own savepoint,
// so one failing change does not take the others with it) and reports each change once
// its group is committed; ranks come from a RankIndex per board that is rebuilt from the
// file at start. Readers are held off only while a committed group is applied to memory.
// A full disk answers UNAVAILABLE (StoreFull); a store opened on one still serves reads.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/BoardMemory.h"
#include "server/ChangeQueue.h"
#include "server/ScoreStore.h"
#include "server/SqliteDatabase.h"

namespace fb::service {

class SqliteScoreStore final : public ScoreStore {
public:
    struct Options {
        // FULL: an answered change survives a power cut, not only a killed process.
        bool syncEveryCommit = true;
        // Sessions kept per player; the oldest go when a device authenticates again.
        int sessionsPerPlayer = 4;
        // A session not used for this long is gone; the client authenticates again.
        std::chrono::milliseconds sessionIdle = std::chrono::hours(24 * 30);
        // false: one transaction per change (to compare against group commit).
        bool groupCommit = true;
        // Wall-clock milliseconds; none: the system clock.
        std::function<std::int64_t()> clockMs;
    };

    // Opens or creates the file; throws StoreError if it cannot.
    explicit SqliteScoreStore(const std::string& path);
    SqliteScoreStore(const std::string& path, Options options);
    // Commits what is queued, then stops the writer.
    ~SqliteScoreStore() override;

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
    // Transactions the writer has committed (for tests and benchmarks of grouping).
    std::int64_t Commits() const { return commits_.load(); }

    // Bulk filling for load tests: many players with their names and values, in one
    // transaction. Returns their player ids in order.
    struct ImportedPlayer {
        Digest deviceHash{};
        std::string displayName;
        std::optional<std::string> country;
        std::vector<std::optional<std::int64_t>> values;  // one per board
    };
    std::vector<std::int64_t> Import(const std::vector<ImportedPlayer>& players);

private:
    struct Statements;
    using Job = ChangeQueue::Job;
    // What a committed change does to memory.
    struct Effect;
    struct Session {
        Session(std::int64_t player, std::int64_t usedMs) : playerId(player), lastUsedMs(usedMs), storedUsedMs(usedMs) {}
        std::int64_t playerId;
        mutable std::atomic<std::int64_t> lastUsedMs;
        mutable std::atomic<std::int64_t> storedUsedMs;  // as the file has it
    };

    void CreateSchema();
    void LoadIntoMemory();
    void WriterLoop();
    void CommitGroup(std::vector<Job>& group);
    void Run(const StoreChange& change, StoreResult& result, Effect& effect, std::uint64_t& seq,
             std::unordered_map<std::int64_t, std::int64_t>* pendingBest);
    void StoreSessionUse();
    std::int64_t NowMs() const;

    Options options_;
    std::string path_;
    // On a disk too full for WAL's shared-memory file this process keeps the file to
    // itself (the index then lives on the heap) and loads on one connection.
    bool exclusive_;
    SqliteDatabase db_;
    std::unique_ptr<Statements> sql_;
    std::mutex connection_;  // the writer and Import take turns on the connection

    BoardMemory boards_;
    mutable std::shared_mutex sessionsMutex_;  // guards sessions_
    std::unordered_map<Digest, Session, DigestHash> sessions_;
    std::uint64_t nextSeq_ = 1;  // only the writer (or Import, holding connection_) moves it

    mutable ChangeQueue queue_;
    mutable std::atomic<bool> sessionUseDue_{false};

    mutable std::mutex healthMutex_;
    bool writesOk_ = true;
    std::string lastError_;

    std::atomic<std::int64_t> commits_{0};
    std::thread writer_;
};

}  // namespace fb::service
