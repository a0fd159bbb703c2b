#include "server/BoardMemory.h"

#include <mutex>
#include <thread>

namespace fb::service {

BoardMemory::BoardMemory() : boards_(kBoards.size()) {}

bool BoardMemory::Writer::SetPlayer(std::int64_t playerId, const std::string& name,
                                    const std::optional<std::string>& country, std::uint64_t seq) {
    PlayerTable::Player& p = memory_.players_.At(playerId);
    if (seq != 0 && seq < p.seq) return false;
    p.name = name;
    p.seq = seq;
    memory_.players_.SetCountry(playerId, country);
    return true;
}

void BoardMemory::Writer::SetName(std::int64_t playerId, const std::string& name, std::uint64_t seq) {
    PlayerTable::Player& p = memory_.players_.At(playerId);
    if (seq != 0 && seq < p.seq) return;
    p.name = name;
    p.seq = seq;
}

void BoardMemory::Writer::SetCountry(std::int64_t playerId, const std::optional<std::string>& country,
                                     std::uint64_t seq) {
    PlayerTable::Player& p = memory_.players_.At(playerId);
    if (seq != 0 && seq < p.seq) return;
    p.seq = seq;
    memory_.players_.SetCountry(playerId, country);
}

void BoardMemory::Load(std::vector<std::vector<RankIndex::Entry>> boards, PlayerTable players) {
    std::vector<RankIndex> built(kBoards.size());
    std::vector<std::thread> sorters;
    for (BoardId b = 0; b < kBoards.size() && b < boards.size(); ++b) {
        sorters.emplace_back([&built, &boards, b] { built[b].Load(std::move(boards[b])); });
    }
    for (auto& t : sorters) t.join();
    std::unique_lock lock(mutex_);
    boards_ = std::move(built);
    players_ = std::move(players);
}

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

std::int64_t BoardMemory::PlayerCount() const {
    std::shared_lock lock(mutex_);
    return players_.Count();
}

}  // namespace fb::service
