#pragma once
// The service's store on one SQLite file in WAL mode. Every change is one transaction,
// committed before it is answered; ranks come from a RankIndex per board that is rebuilt
// from the file at start. Writers take turns on the connection and hold the readers off
// only while they apply a committed change to memory.

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/RankIndex.h"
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
    };

    // Opens or creates the file; throws StoreError if it cannot.
    explicit SqliteScoreStore(const std::string& path);
    SqliteScoreStore(const std::string& path, Options options);
    ~SqliteScoreStore() override;

    Authentication AuthenticateDevice(const Digest& deviceHash, const std::optional<std::string>& country,
                                      const Digest& sessionHash) override;
    std::optional<std::int64_t> FindSession(const Digest& sessionHash) const override;
    void SetDisplayName(std::int64_t playerId, const std::string& name) override;
    bool PostValue(BoardId board, std::int64_t playerId, std::int64_t value) override;

    std::vector<BoardRow> Slice(BoardId board, std::int64_t offset, std::int64_t count) const override;
    std::vector<BoardRow> Last(BoardId board, std::int64_t count) const override;
    std::vector<BoardRow> Around(BoardId board, std::int64_t playerId, std::int64_t n) const override;
    std::int64_t BoardSize(BoardId board) const override;
    std::int64_t PlayerCount() const override;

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
    struct PlayerInfo {
        std::string name;
        std::optional<std::string> country;
    };
    struct Statements;

    void CreateSchema();
    void LoadIntoMemory();
    std::vector<BoardRow> ToRows(const std::vector<RankIndex::Entry>& entries) const;

    Options options_;
    SqliteDatabase db_;
    std::unique_ptr<Statements> sql_;

    std::mutex writer_;                 // one writer on the connection at a time
    mutable std::shared_mutex memory_;  // guards what follows
    std::vector<RankIndex> boards_;
    std::unordered_map<std::int64_t, PlayerInfo> players_;
    std::unordered_map<Digest, std::int64_t, DigestHash> sessions_;
    std::uint64_t nextSeq_ = 1;
};

}  // namespace fb::service
