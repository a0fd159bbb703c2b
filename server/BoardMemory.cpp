/*
 * Answers board queries by joining ranks and values from a board's RankIndex with names and
 * countries from the player table. Each query holds the shared lock until its rows are copied out,
 * so both halves come from the same state and the result stays valid afterwards. The Writer's
 * methods take no lock themselves and count on Change() holding it exclusively. An unknown board
 * id makes the vectors' at() throw std::out_of_range.
 */
#include "server/BoardMemory.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace fb::service {

BoardMemory::BoardMemory() : boards_(kBoards.size()), changedAtMs_(kBoards.size(), WallClockMs()) {}

void BoardMemory::Writer::Touched() {
    const std::int64_t now = WallClockMs();
    // The clock is read once, so a change of name or country gives every board the same time.
    for (auto& at : memory_.changedAtMs_) at = now;
}

bool BoardMemory::Writer::SetPlayer(std::int64_t playerId, const std::string& name,
                                    const std::optional<std::string>& country, std::uint64_t seq) {
    PlayerTable::Player& p = memory_.players_.At(playerId);
    // With 12 stored, change 9 is dropped while 12 may be applied again. A seq of 0 skips the
    // check.
    if (seq != 0 && seq < p.seq) return false;
    memory_.players_.SetName(playerId, name);
    p.seq = seq;
    memory_.players_.SetCountry(playerId, country);
    Touched();
    return true;
}

void BoardMemory::Writer::SetName(std::int64_t playerId, const std::string& name, std::uint64_t seq) {
    PlayerTable::Player& p = memory_.players_.At(playerId);
    if (seq != 0 && seq < p.seq) return;
    memory_.players_.SetName(playerId, name);
    p.seq = seq;
    Touched();
}

void BoardMemory::Writer::SetCountry(std::int64_t playerId, const std::optional<std::string>& country,
                                     std::uint64_t seq) {
    PlayerTable::Player& p = memory_.players_.At(playerId);
    // Name and country share one seq per player, so a name taken at 12 also holds back a country
    // from change 9.
    if (seq != 0 && seq < p.seq) return;
    p.seq = seq;
    memory_.players_.SetCountry(playerId, country);
    Touched();
}

void BoardMemory::Load(std::vector<std::vector<RankIndex::Entry>> boards, PlayerTable players) {
    // Built aside without the lock, so readers are served from the old data meanwhile. The vector
    // has its full size before the threads start, and each thread writes just its own element.
    std::vector<RankIndex> built(kBoards.size());
    std::vector<std::thread> sorters;
    // Lists beyond the known boards are ignored, and a board without a list ends up empty.
    for (BoardId b = 0; b < kBoards.size() && b < boards.size(); ++b) {
        sorters.emplace_back([&built, &boards, b] { built[b].Load(std::move(boards[b])); });
    }
    sorters.emplace_back([&players] { players.IndexNames(); });
    // The threads refer to locals of this function, so all must be done before these are moved
    // from.
    for (auto& t : sorters) t.join();
    std::unique_lock lock(mutex_);
    boards_ = std::move(built);
    players_ = std::move(players);
    changedAtMs_.assign(kBoards.size(), WallClockMs());
}

// The caller holds mutex_, which the pointer from Find() relies on. An entry whose player is not
// in the table keeps its row, with an empty name and no country, so the ranks show no gap.
std::vector<BoardRow> BoardMemory::ToRows(const std::vector<RankIndex::Entry>& entries) const {
    std::vector<BoardRow> rows;
    rows.reserve(entries.size());
    for (const auto& e : entries) {
        BoardRow row{e.playerId, {}, std::nullopt, e.rank, e.value};
        if (const PlayerTable::Player* p = players_.Find(e.playerId)) {
            row.userName = p->name;
            row.country = p->Country();
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<BoardRow> BoardMemory::Slice(BoardId board, std::int64_t offset, std::int64_t count) const {
    std::shared_lock lock(mutex_);
    return ToRows(boards_.at(board).Slice(offset, count));
}

std::vector<BoardRow> BoardMemory::Last(BoardId board, std::int64_t count) const {
    std::shared_lock lock(mutex_);
    return ToRows(boards_.at(board).Last(count));
}

std::vector<BoardRow> BoardMemory::Around(BoardId board, std::int64_t playerId, std::int64_t n) const {
    std::shared_lock lock(mutex_);
    return ToRows(boards_.at(board).Around(playerId, n));
}

std::optional<std::int64_t> BoardMemory::Best(BoardId board, std::int64_t playerId) const {
    std::shared_lock lock(mutex_);
    auto e = boards_.at(board).Find(playerId);
    if (!e) return std::nullopt;
    return e->value;
}

std::int64_t BoardMemory::BoardSize(BoardId board) const {
    std::shared_lock lock(mutex_);
    return boards_.at(board).Size();
}

std::vector<BoardRow> BoardMemory::FindByName(BoardId board, const std::string& searchForm, std::size_t most) const {
    // Enough namesakes to find the best of any name that is not one of thousands.
    constexpr std::size_t kNamesakes = 1000;
    std::shared_lock lock(mutex_);
    const RankIndex& index = boards_.at(board);
    std::vector<RankIndex::Entry> found;
    // The limit counts namesakes before the board is looked at, so those without an entry on this
    // board use it up too.
    for (std::int64_t id : players_.FindByName(searchForm, kNamesakes)) {
        if (auto e = index.Find(id)) found.push_back(*e);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.rank < b.rank; });
    // Cut only after sorting, so the best remain: ranks 40, 7 and 12 with `most` = 2 give 7 and
    // 12.
    if (found.size() > most) found.resize(most);
    return ToRows(found);
}

std::int64_t BoardMemory::ChangedAtMs(BoardId board) const {
    std::shared_lock lock(mutex_);
    return changedAtMs_.at(board);
}

std::int64_t BoardMemory::PlayerCount() const {
    std::shared_lock lock(mutex_);
    return players_.Count();
}

}  // namespace fb::service
