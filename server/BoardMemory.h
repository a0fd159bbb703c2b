#pragma once
// What a store answers reads from: every board's RankIndex and every player's name and
// country, in memory behind one reader-writer lock. Readers share it; a store's writer
// (and the change follower of the PostgreSQL store) apply a whole batch under one
// exclusive hold, so a reader sees a batch whole or not at all.

#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "server/Boards.h"
#include "server/PlayerTable.h"
#include "server/RankIndex.h"
#include "server/ScoreStore.h"

namespace fb::service {

class BoardMemory {
public:
    BoardMemory();

    // Changes, for the holder of the exclusive lock (see Change).
    class Writer {
    public:
        // Raises a player's best (see RankIndex::Offer).
        bool Offer(BoardId board, std::int64_t playerId, std::int64_t value, std::uint64_t reachedSeq) {
            if (!memory_.boards_.at(board).Offer(playerId, value, reachedSeq)) return false;
            memory_.changedAtMs_.at(board) = WallClockMs();
            return true;
        }
        // Takes a player's name and country as of change `seq`, unless a later one is in.
        bool SetPlayer(std::int64_t playerId, const std::string& name, const std::optional<std::string>& country,
                       std::uint64_t seq = 0);
        void SetName(std::int64_t playerId, const std::string& name, std::uint64_t seq = 0);
        void SetCountry(std::int64_t playerId, const std::optional<std::string>& country, std::uint64_t seq = 0);

    private:
        friend class BoardMemory;
        explicit Writer(BoardMemory& memory) : memory_(memory) {}
        // A name or country shows on every board.
        void Touched();
        BoardMemory& memory_;
    };

    template <class F>
    void Change(F&& change) {
        std::unique_lock lock(mutex_);
        Writer writer(*this);
        change(writer);
    }

    // Replaces everything: one list of best values per board (any order) and the players.
    // The boards are sorted in parallel.
    void Load(std::vector<std::vector<RankIndex::Entry>> boards, PlayerTable players);

    std::vector<BoardRow> Slice(BoardId board, std::int64_t offset, std::int64_t count) const;
    std::vector<BoardRow> Last(BoardId board, std::int64_t count) const;
    std::vector<BoardRow> Around(BoardId board, std::int64_t playerId, std::int64_t n) const;
    std::optional<std::int64_t> Best(BoardId board, std::int64_t playerId) const;
    std::int64_t BoardSize(BoardId board) const;
    std::int64_t PlayerCount() const;
    // The rows of the players on the board whose name has this search form, best first.
    std::vector<BoardRow> FindByName(BoardId board, const std::string& searchForm, std::size_t most) const;
    // When what the board shows last changed here (wall-clock ms): a raise, a name or a
    // country of anyone, or the load.
    std::int64_t ChangedAtMs(BoardId board) const;

private:
    std::vector<BoardRow> ToRows(const std::vector<RankIndex::Entry>& entries) const;

    mutable std::shared_mutex mutex_;
    std::vector<RankIndex> boards_;
    std::vector<std::int64_t> changedAtMs_;
    PlayerTable players_;
};

}  // namespace fb::service
