#include "server/SqliteScoreStore.h"

#include <chrono>

namespace fb::service {

namespace {

constexpr int kSchemaVersion = 1;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

struct SqliteScoreStore::Statements {
    explicit Statements(sqlite3* db)
        : findDevice(db, "SELECT id, display_name FROM players WHERE device_hash = ?1"),
          insertPlayer(db, "INSERT INTO players(device_hash, display_name, country, created_at) VALUES(?1, '', ?2, ?3)"),
          setCountry(db, "UPDATE players SET country = ?2 WHERE id = ?1"),
          insertSession(db, "INSERT INTO sessions(token_hash, player_id, created_at) VALUES(?1, ?2, ?3)"),
          oldSessions(db, "SELECT token_hash FROM sessions WHERE player_id = ?1 ORDER BY id DESC LIMIT -1 OFFSET ?2"),
          deleteSession(db, "DELETE FROM sessions WHERE token_hash = ?1"),
          setName(db, "UPDATE players SET display_name = ?2 WHERE id = ?1"),
          upsertScore(db,
                      "INSERT INTO scores(board, player_id, value, reached_seq, reached_at) VALUES(?1, ?2, ?3, ?4, ?5) "
                      "ON CONFLICT(board, player_id) DO UPDATE SET value = excluded.value, "
                      "reached_seq = excluded.reached_seq, reached_at = excluded.reached_at "
                      "WHERE excluded.value > scores.value") {}

    SqliteStatement findDevice, insertPlayer, setCountry, insertSession, oldSessions, deleteSession, setName,
        upsertScore;
};

SqliteScoreStore::SqliteScoreStore(const std::string& path) : SqliteScoreStore(path, Options{}) {}

SqliteScoreStore::SqliteScoreStore(const std::string& path, Options options)
    : options_(options), db_(path), boards_(kBoards.size()) {
    db_.Exec("PRAGMA journal_mode = WAL");
    db_.Exec(options_.syncEveryCommit ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
    db_.Exec("PRAGMA foreign_keys = ON");
    CreateSchema();
    sql_ = std::make_unique<Statements>(db_.Handle());
    LoadIntoMemory();
}

SqliteScoreStore::~SqliteScoreStore() = default;

void SqliteScoreStore::CreateSchema() {
    SqliteStatement version(db_.Handle(), "PRAGMA user_version");
    version.Step();
    const std::int64_t found = version.Int(0);
    version.Reset();
    if (found > kSchemaVersion) {
        throw StoreError("the database was made by a newer service (schema " + std::to_string(found) + ")");
    }
    SqliteTransaction tx(db_);
    db_.Exec(
        "CREATE TABLE IF NOT EXISTS players("
        "  id INTEGER PRIMARY KEY,"
        "  device_hash BLOB NOT NULL UNIQUE,"
        "  display_name TEXT NOT NULL DEFAULT '',"
        "  country TEXT,"
        "  created_at INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS sessions("
        "  id INTEGER PRIMARY KEY,"
        "  token_hash BLOB NOT NULL UNIQUE,"
        "  player_id INTEGER NOT NULL REFERENCES players(id),"
        "  created_at INTEGER NOT NULL);"
        "CREATE INDEX IF NOT EXISTS sessions_by_player ON sessions(player_id, id);"
        "CREATE TABLE IF NOT EXISTS scores("
        "  board TEXT NOT NULL,"
        "  player_id INTEGER NOT NULL REFERENCES players(id),"
        "  value INTEGER NOT NULL,"
        "  reached_seq INTEGER NOT NULL,"
        "  reached_at INTEGER NOT NULL,"
        "  PRIMARY KEY(board, player_id)) WITHOUT ROWID;"
        "PRAGMA user_version = 1;");
    tx.Commit();
}

void SqliteScoreStore::LoadIntoMemory() {
    SqliteStatement players(db_.Handle(), "SELECT id, display_name, country FROM players");
    while (players.Step()) {
        PlayerInfo info{players.Text(1), std::nullopt};
        if (!players.IsNull(2)) info.country = players.Text(2);
        players_.emplace(players.Int(0), std::move(info));
    }
    SqliteStatement sessions(db_.Handle(), "SELECT token_hash, player_id FROM sessions");
    while (sessions.Step()) sessions_.emplace(sessions.DigestAt(0), sessions.Int(1));

    SqliteStatement scores(db_.Handle(), "SELECT board, player_id, value, reached_seq FROM scores");
    while (scores.Step()) {
        // A board this build does not know stays in the file untouched.
        auto board = FindBoardByLeaderboard(scores.Text(0));
        if (!board) continue;
        const auto seq = static_cast<std::uint64_t>(scores.Int(3));
        boards_[*board].Offer(scores.Int(1), scores.Int(2), seq);
        if (seq >= nextSeq_) nextSeq_ = seq + 1;
    }
}

Authentication SqliteScoreStore::AuthenticateDevice(const Digest& deviceHash, const std::optional<std::string>& country,
                                                    const Digest& sessionHash) {
    std::lock_guard writer(writer_);
    Authentication result;
    std::vector<Digest> dropped;
    {
        SqliteTransaction tx(db_);
        auto& s = *sql_;
        s.findDevice.BindBlob(1, deviceHash.data(), deviceHash.size());
        if (s.findDevice.Step()) {
            result.playerId = s.findDevice.Int(0);
            result.displayName = s.findDevice.Text(1);
            s.findDevice.Reset();
            s.setCountry.Bind(1, result.playerId);
            country ? s.setCountry.Bind(2, *country) : s.setCountry.BindNull(2);
            s.setCountry.Run();
        } else {
            s.findDevice.Reset();
            s.insertPlayer.BindBlob(1, deviceHash.data(), deviceHash.size());
            country ? s.insertPlayer.Bind(2, *country) : s.insertPlayer.BindNull(2);
            s.insertPlayer.Bind(3, NowMs()).Run();
            result.playerId = sqlite3_last_insert_rowid(db_.Handle());
            result.newPlayer = true;
        }
        s.insertSession.BindBlob(1, sessionHash.data(), sessionHash.size()).Bind(2, result.playerId).Bind(3, NowMs());
        s.insertSession.Run();
        s.oldSessions.Bind(1, result.playerId).Bind(2, static_cast<std::int64_t>(options_.sessionsPerPlayer));
        while (s.oldSessions.Step()) dropped.push_back(s.oldSessions.DigestAt(0));
        s.oldSessions.Reset();
        for (const Digest& d : dropped) s.deleteSession.BindBlob(1, d.data(), d.size()).Run();
        tx.Commit();
    }
    std::unique_lock memory(memory_);
    auto& info = players_[result.playerId];
    info.country = country;
    sessions_[sessionHash] = result.playerId;
    for (const Digest& d : dropped) sessions_.erase(d);
    return result;
}

std::optional<std::int64_t> SqliteScoreStore::FindSession(const Digest& sessionHash) const {
    std::shared_lock memory(memory_);
    auto it = sessions_.find(sessionHash);
    if (it == sessions_.end()) return std::nullopt;
    return it->second;
}

void SqliteScoreStore::SetDisplayName(std::int64_t playerId, const std::string& name) {
    std::lock_guard writer(writer_);
    {
        SqliteTransaction tx(db_);
        sql_->setName.Bind(1, playerId).Bind(2, name).Run();
        tx.Commit();
    }
    std::unique_lock memory(memory_);
    players_[playerId].name = name;
}

bool SqliteScoreStore::PostValue(BoardId board, std::int64_t playerId, std::int64_t value) {
    std::lock_guard writer(writer_);
    // Only writers change memory, and they take turns, so this read needs no lock.
    auto current = boards_.at(board).Find(playerId);
    if (current && value <= current->value) return false;
    const std::uint64_t seq = nextSeq_;
    {
        SqliteTransaction tx(db_);
        sql_->upsertScore.Bind(1, kBoards[board].leaderboard)
            .Bind(2, playerId)
            .Bind(3, value)
            .Bind(4, static_cast<std::int64_t>(seq))
            .Bind(5, NowMs())
            .Run();
        tx.Commit();
    }
    std::unique_lock memory(memory_);
    nextSeq_ = seq + 1;
    return boards_[board].Offer(playerId, value, seq);
}

std::vector<BoardRow> SqliteScoreStore::ToRows(const std::vector<RankIndex::Entry>& entries) const {
    std::vector<BoardRow> rows;
    rows.reserve(entries.size());
    for (const auto& e : entries) {
        BoardRow row{e.playerId, {}, std::nullopt, e.rank, e.value};
        auto it = players_.find(e.playerId);
        if (it != players_.end()) {
            row.userName = it->second.name;
            row.country = it->second.country;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<BoardRow> SqliteScoreStore::Slice(BoardId board, std::int64_t offset, std::int64_t count) const {
    std::shared_lock memory(memory_);
    return ToRows(boards_.at(board).Slice(offset, count));
}

std::vector<BoardRow> SqliteScoreStore::Last(BoardId board, std::int64_t count) const {
    std::shared_lock memory(memory_);
    return ToRows(boards_.at(board).Last(count));
}

std::vector<BoardRow> SqliteScoreStore::Around(BoardId board, std::int64_t playerId, std::int64_t n) const {
    std::shared_lock memory(memory_);
    return ToRows(boards_.at(board).Around(playerId, n));
}

std::int64_t SqliteScoreStore::BoardSize(BoardId board) const {
    std::shared_lock memory(memory_);
    return boards_.at(board).Size();
}

std::int64_t SqliteScoreStore::PlayerCount() const {
    std::shared_lock memory(memory_);
    return static_cast<std::int64_t>(players_.size());
}

std::vector<std::int64_t> SqliteScoreStore::Import(const std::vector<ImportedPlayer>& players) {
    std::lock_guard writer(writer_);
    std::vector<std::int64_t> ids;
    ids.reserve(players.size());
    std::uint64_t seq = nextSeq_;
    {
        SqliteTransaction tx(db_);
        auto& s = *sql_;
        for (const auto& p : players) {
            s.insertPlayer.BindBlob(1, p.deviceHash.data(), p.deviceHash.size());
            p.country ? s.insertPlayer.Bind(2, *p.country) : s.insertPlayer.BindNull(2);
            s.insertPlayer.Bind(3, NowMs()).Run();
            const std::int64_t id = sqlite3_last_insert_rowid(db_.Handle());
            ids.push_back(id);
            s.setName.Bind(1, id).Bind(2, p.displayName).Run();
            for (BoardId b = 0; b < p.values.size() && b < kBoards.size(); ++b) {
                if (!p.values[b]) continue;
                s.upsertScore.Bind(1, kBoards[b].leaderboard)
                    .Bind(2, id)
                    .Bind(3, *p.values[b])
                    .Bind(4, static_cast<std::int64_t>(seq++))
                    .Bind(5, NowMs())
                    .Run();
            }
        }
        tx.Commit();
    }
    std::unique_lock memory(memory_);
    std::uint64_t replay = nextSeq_;
    for (std::size_t i = 0; i < players.size(); ++i) {
        players_[ids[i]] = PlayerInfo{players[i].displayName, players[i].country};
        for (BoardId b = 0; b < players[i].values.size() && b < kBoards.size(); ++b) {
            if (players[i].values[b]) boards_[b].Offer(ids[i], *players[i].values[b], replay++);
        }
    }
    nextSeq_ = seq;
    return ids;
}

}  // namespace fb::service
