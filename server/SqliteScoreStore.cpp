/*
 * Keeps players, sessions and scores in SQLite and serves lookups and board reads from a copy in
 * memory. Submit queues a change; the writer thread runs its SQL in CommitGroup, commits, copies
 * the outcome to sessions_ and boards_, and only then calls the change's callback. The file leads
 * and memory follows, so a failed write leaves memory as it was. The writer and Import share the
 * connection, its statements and nextSeq_, and hold connection_ while they use them. Start-up
 * needs its order: schema, statements, loading, then the thread.
 */
#include "server/SqliteScoreStore.h"

#include <algorithm>

namespace fb::service {

namespace {

// Must equal the user_version that CreateSchema writes. A file below it is upgraded there, and
// repeating the ALTER TABLE on a file that already has the column would fail.
constexpr int kSchemaVersion = 2;

std::int64_t SystemMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string WhatFailed(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

}  // namespace

// Compiled once and rebound for each use, so the tables and last_used_at must exist first. In
// oldSessions, LIMIT -1 means no limit and is there because SQLite takes an OFFSET only with a
// LIMIT: with ?2 = 4 it yields the player's fifth newest session and older ones. useSession and
// upsertScore compare before they write, so neither can lower a stored value.
struct SqliteScoreStore::Statements {
    explicit Statements(sqlite3* db)
        : findDevice(db, "SELECT id, display_name FROM players WHERE device_hash = ?1"),
          insertPlayer(db, "INSERT INTO players(device_hash, display_name, country, created_at) VALUES(?1, '', ?2, ?3)"),
          setCountry(db, "UPDATE players SET country = ?2 WHERE id = ?1"),
          insertSession(db,
                        "INSERT INTO sessions(token_hash, player_id, created_at, last_used_at) VALUES(?1, ?2, ?3, ?3)"),
          oldSessions(db, "SELECT token_hash FROM sessions WHERE player_id = ?1 ORDER BY id DESC LIMIT -1 OFFSET ?2"),
          deleteSession(db, "DELETE FROM sessions WHERE token_hash = ?1"),
          useSession(db, "UPDATE sessions SET last_used_at = ?2 WHERE token_hash = ?1 AND last_used_at < ?2"),
          setName(db, "UPDATE players SET display_name = ?2 WHERE id = ?1"),
          upsertScore(db,
                      "INSERT INTO scores(board, player_id, value, reached_seq, reached_at) VALUES(?1, ?2, ?3, ?4, ?5) "
                      "ON CONFLICT(board, player_id) DO UPDATE SET value = excluded.value, "
                      "reached_seq = excluded.reached_seq, reached_at = excluded.reached_at "
                      "WHERE excluded.value > scores.value") {}

    SqliteStatement findDevice, insertPlayer, setCountry, insertSession, oldSessions, deleteSession, useSession,
        setName, upsertScore;
};

// Left by Run for CommitGroup to apply once the file has the change. The default applies nothing,
// which is how a failed change or a post below the best is passed over.
struct SqliteScoreStore::Effect {
    bool applies = false;
    StoreChange::Kind kind = StoreChange::Kind::Post;
    std::int64_t playerId = 0;
    std::vector<Digest> droppedSessions;
    std::uint64_t seq = 0;
};

SqliteScoreStore::SqliteScoreStore(const std::string& path) : SqliteScoreStore(path, Options{}) {}

SqliteScoreStore::SqliteScoreStore(const std::string& path, Options options)
    : options_(std::move(options)), path_(path), exclusive_(!SqliteDatabase::SharedMemoryWorks(path)), db_(path) {
    // Set ahead of journal_mode: SQLite does without the shared-memory file only if exclusive
    // locking is in force before the first access in WAL mode.
    if (exclusive_) db_.Exec("PRAGMA locking_mode = EXCLUSIVE");
    db_.Exec("PRAGMA journal_mode = WAL");
    db_.Exec(options_.syncEveryCommit ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
    db_.Exec("PRAGMA foreign_keys = ON");
    CreateSchema();
    sql_ = std::make_unique<Statements>(db_.Handle());
    LoadIntoMemory();
    writer_ = std::thread([this] { WriterLoop(); });
}

SqliteScoreStore::~SqliteScoreStore() {
    queue_.Stop();
    if (writer_.joinable()) writer_.join();
}

std::int64_t SqliteScoreStore::NowMs() const { return options_.clockMs ? options_.clockMs() : SystemMs(); }

// Upgrades the file in one transaction. A new file has user_version 0 and takes the same path as
// version 1: missing tables are created in their first form, then the column is added. Existing
// sessions start from created_at, because the default 0 would make them look long idle and
// LoadIntoMemory would delete them. user_version rolls back with the rest, so an interrupted
// upgrade starts over.
void SqliteScoreStore::CreateSchema() {
    SqliteStatement version(db_.Handle(), "PRAGMA user_version");
    version.Step();
    const std::int64_t found = version.Int(0);
    version.Reset();
    if (found > kSchemaVersion) {
        throw StoreError("the database was made by a newer service (schema " + std::to_string(found) + ")");
    }
    if (found == kSchemaVersion) return;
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
        "  PRIMARY KEY(board, player_id)) WITHOUT ROWID;");
    // 2: sessions remember when they were last used, so that idle ones expire.
    db_.Exec(
        "ALTER TABLE sessions ADD COLUMN last_used_at INTEGER NOT NULL DEFAULT 0;"
        "UPDATE sessions SET last_used_at = created_at;"
        "PRAGMA user_version = 2;");
    tx.Commit();
}

void SqliteScoreStore::LoadIntoMemory() {
    // Players come through a second connection on their own thread while this one reads
    // sessions and scores: start-up is the longer of the two scans, not their sum.
    std::exception_ptr playersFailed;
    PlayerTable loadedPlayers;
    auto loadPlayers = [&] {
        try {
            // In exclusive mode only our one connection may read.
            std::optional<SqliteDatabase> own;
            if (!exclusive_) own.emplace(path_);
            SqliteDatabase& reader = exclusive_ ? db_ : *own;
            {
                SqliteStatement highest(reader.Handle(), "SELECT coalesce(max(id), 0) FROM players");
                highest.Step();
                loadedPlayers.Reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(highest.Int(0), 0, 1 << 26)));
            }
            SqliteStatement players(reader.Handle(), "SELECT id, display_name, country FROM players");
            while (players.Step()) {
                PlayerTable::Player& p = loadedPlayers.At(players.Int(0));
                p.name = players.Text(1);
                if (!players.IsNull(2)) {
                    const std::string country = players.Text(2);
                    if (country.size() == 2) {
                        p.country[0] = country[0];
                        p.country[1] = country[1];
                    }
                }
            }
        } catch (...) {
            // An exception leaving a thread's function would terminate the process, so it is kept
            // here and rethrown after the join.
            playersFailed = std::current_exception();
        }
    };
    std::thread playersThread;
    if (exclusive_) {
        loadPlayers();
    } else {
        playersThread = std::thread(loadPlayers);
    }
    // Destroying a joinable std::thread terminates the process. This object is declared after the
    // thread and the variables it writes, so it is destroyed first and waits while they still
    // exist.
    struct JoinPlayers {
        std::thread& t;
        ~JoinPlayers() {
            if (t.joinable()) t.join();  // on the way out after a failure here
        }
    } joinPlayers{playersThread};

    const std::int64_t now = NowMs();
    try {
        SqliteTransaction tx(db_);
        SqliteStatement expired(db_.Handle(), "DELETE FROM sessions WHERE last_used_at < ?1");
        // A session last used exactly sessionIdle ago stays, which matches the comparison in
        // FindSession. With now at 5000 and an idle time of 1000, rows below 4000 go and 4000 is
        // kept.
        expired.Bind(1, now - options_.sessionIdle.count()).Run();
        tx.Commit();
    } catch (const StoreError& e) {
        // A full disk at start: the expired sessions stay in the file (FindSession refuses
        // them all the same), and the store serves reads.
        std::lock_guard health(healthMutex_);
        writesOk_ = false;
        lastError_ = e.what();
    }
    SqliteStatement sessions(db_.Handle(), "SELECT token_hash, player_id, last_used_at FROM sessions");
    while (sessions.Step()) {
        // Idle rows are still in the file when the DELETE above failed.
        if (sessions.Int(2) < now - options_.sessionIdle.count()) continue;
        sessions_.try_emplace(sessions.DigestAt(0), sessions.Int(1), sessions.Int(2));
    }

    std::vector<std::vector<RankIndex::Entry>> loaded(kBoards.size());
    SqliteStatement scores(db_.Handle(), "SELECT board, player_id, value, reached_seq FROM scores");
    std::string lastBoardName;
    std::optional<BoardId> lastBoard;
    while (scores.Step()) {
        // Rows come grouped by board (the key's order): look each name up once.
        const std::string name = scores.Text(0);
        if (name != lastBoardName) {
            lastBoardName = name;
            lastBoard = FindBoardByLeaderboard(name);
        }
        // A board this build does not know stays in the file untouched.
        if (!lastBoard) continue;
        const auto seq = static_cast<std::uint64_t>(scores.Int(3));
        loaded[*lastBoard].push_back(RankIndex::Entry{scores.Int(1), scores.Int(2), seq, 0});
        // Leaves nextSeq_ one past the highest number loaded: rows with 3, 9 and 5 give 10, and no
        // rows leave it at 1. Rows come in key order, not by number, so each is checked.
        if (seq >= nextSeq_) nextSeq_ = seq + 1;
    }
    // The players' thread may still be writing playersFailed and loadedPlayers, so neither may be
    // read before this join.
    if (playersThread.joinable()) playersThread.join();
    if (playersFailed) std::rethrow_exception(playersFailed);
    boards_.Load(std::move(loaded), std::move(loadedPlayers));
}

void SqliteScoreStore::Submit(StoreChange change, ChangeDone done) {
    queue_.Add(std::move(change), std::move(done),
               [] { return std::make_exception_ptr(StoreError("the store is stopping")); });
}

void SqliteScoreStore::WriterLoop() {
    std::vector<Job> group;
    // Everything waiting when a commit starts goes into it.
    while (queue_.Take(group, options_.groupCommit, [this] { return sessionUseDue_.load(); })) {
        // Cleared before the work, so a lookup that raises the flag meanwhile causes another pass
        // instead of being lost. The group may be empty when the flag alone woke the loop.
        if (sessionUseDue_.exchange(false)) StoreSessionUse();
        if (!group.empty()) CommitGroup(group);
        group.clear();
    }
}

// Runs one change's SQL inside the caller's transaction. It fills result and effect but leaves
// sessions_ and boards_ alone, so a rollback needs no repair in memory. seq and pendingBest carry
// over from one change of the group to the next.
void SqliteScoreStore::Run(const StoreChange& change, StoreResult& result, Effect& effect, std::uint64_t& seq,
                           std::unordered_map<std::int64_t, std::int64_t>* pendingBest) {
    auto& s = *sql_;
    effect.kind = change.kind;
    switch (change.kind) {
        case StoreChange::Kind::Authenticate: {
            Authentication& who = result.authentication;
            s.findDevice.BindBlob(1, change.deviceHash.data(), change.deviceHash.size());
            if (s.findDevice.Step()) {
                who.playerId = s.findDevice.Int(0);
                who.displayName = s.findDevice.Text(1);
                s.findDevice.Reset();
                s.setCountry.Bind(1, who.playerId);
                change.country ? s.setCountry.Bind(2, *change.country) : s.setCountry.BindNull(2);
                s.setCountry.Run();
            } else {
                s.findDevice.Reset();
                s.insertPlayer.BindBlob(1, change.deviceHash.data(), change.deviceHash.size());
                change.country ? s.insertPlayer.Bind(2, *change.country) : s.insertPlayer.BindNull(2);
                s.insertPlayer.Bind(3, NowMs()).Run();
                // Read before the session insert below, which would replace it with the session's
                // row id.
                who.playerId = sqlite3_last_insert_rowid(db_.Handle());
                who.newPlayer = true;
            }
            s.insertSession.BindBlob(1, change.sessionHash.data(), change.sessionHash.size())
                .Bind(2, who.playerId)
                .Bind(3, NowMs());
            s.insertSession.Run();
            // The new session is already in and counts toward the limit: with a limit of 4 and
            // four older sessions there are now five, and the oldest goes. The digests are
            // collected first, so no row is deleted while the query is still reading; CommitGroup
            // also needs them for sessions_.
            s.oldSessions.Bind(1, who.playerId).Bind(2, static_cast<std::int64_t>(options_.sessionsPerPlayer));
            while (s.oldSessions.Step()) effect.droppedSessions.push_back(s.oldSessions.DigestAt(0));
            s.oldSessions.Reset();
            for (const Digest& d : effect.droppedSessions) s.deleteSession.BindBlob(1, d.data(), d.size()).Run();
            effect.playerId = who.playerId;
            break;
        }
        case StoreChange::Kind::Rename:
            s.setName.Bind(1, change.playerId).Bind(2, change.name).Run();
            effect.playerId = change.playerId;
            break;
        // The key is unique per player and board because the board is below kBoards.size(). With
        // three boards, player 7 on board 2 gives 23 and player 8 on board 0 gives 24.
        case StoreChange::Kind::Post: {
            // The best so far: committed (in memory, which only this thread changes) or
            // earlier in this group.
            const std::int64_t key = change.playerId * static_cast<std::int64_t>(kBoards.size()) +
                                     static_cast<std::int64_t>(change.board);
            // Memory does not have the group's earlier posts yet. With 100 committed and 120, 110,
            // 130 posted in one group, 120 is written, 110 is dropped against the pending 120, and
            // 130 is written with a later seq.
            std::optional<std::int64_t> best;
            if (auto it = pendingBest->find(key); it != pendingBest->end()) {
                best = it->second;
            } else {
                best = boards_.Best(change.board, change.playerId);
            }
            effect.playerId = change.playerId;
            // An equal value stops here too, so repeating a best keeps the seq at which it was
            // first reached. Without a best the post goes on, even at zero or below.
            if (best && change.value <= *best) return;  // nothing to write, nothing to apply
            effect.seq = seq++;
            s.upsertScore.Bind(1, kBoards[change.board].leaderboard)
                .Bind(2, change.playerId)
                .Bind(3, change.value)
                .Bind(4, static_cast<std::int64_t>(effect.seq))
                .Bind(5, NowMs())
                .Run();
            (*pendingBest)[key] = change.value;
            result.raised = true;
            break;
        }
    }
    effect.applies = true;
}

// results and effects match group by index. connection_ is held from reading nextSeq_ until memory
// is updated, so an Import can neither take the same numbers nor slip in between the commit and
// its effects.
void SqliteScoreStore::CommitGroup(std::vector<Job>& group) {
    std::vector<StoreResult> results(group.size());
    std::vector<Effect> effects(group.size());
    std::exception_ptr groupError;
    {
        std::lock_guard connection(connection_);
        // Counted on a copy: if the group fails, nextSeq_ has not moved and the numbers are used
        // again.
        std::uint64_t seq = nextSeq_;
        std::unordered_map<std::int64_t, std::int64_t> pendingBest;
        try {
            SqliteTransaction tx(db_);
            for (std::size_t i = 0; i < group.size(); ++i) {
                // A lone change has no others to protect, so it goes without a savepoint and its
                // error arrives through groupError.
                if (group.size() == 1) {
                    Run(group[i].change, results[i], effects[i], seq, &pendingBest);
                    continue;
                }
                // One change failing (its savepoint rolled back) leaves the others in.
                db_.Exec("SAVEPOINT change");
                try {
                    Run(group[i].change, results[i], effects[i], seq, &pendingBest);
                    db_.Exec("RELEASE change");
                } catch (const std::exception&) {
                    results[i] = StoreResult{};
                    results[i].error = std::current_exception();
                    effects[i] = Effect{};
                    // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE must
                    // follow. If the failure ended the whole transaction, as SQLite may do on a
                    // full disk, no savepoint is left; the error then reaches the outer catch and
                    // the group fails as one.
                    db_.Exec("ROLLBACK TO change");
                    db_.Exec("RELEASE change");
                }
            }
            tx.Commit();
            ++commits_;
        } catch (const std::exception&) {
            groupError = std::current_exception();
        }
        // Changes whose own SQL succeeded get the error too, because nothing of the group is in
        // the file.
        if (groupError) {
            for (auto& r : results) {
                r = StoreResult{};
                r.error = groupError;
            }
        } else {
            nextSeq_ = seq;
            const std::int64_t now = NowMs();
            {
                std::unique_lock sessions(sessionsMutex_);
                // Group order matters: a later sign-in may drop a session that an earlier one in
                // the same group added.
                for (std::size_t i = 0; i < group.size(); ++i) {
                    const Effect& e = effects[i];
                    const StoreChange& c = group[i].change;
                    if (!e.applies || c.kind != StoreChange::Kind::Authenticate) continue;
                    for (const Digest& d : e.droppedSessions) sessions_.erase(d);
                    // try_emplace keeps an existing entry, and Session's atomics rule out
                    // assigning over it, so an old entry under this hash has to go first.
                    sessions_.erase(c.sessionHash);
                    sessions_.try_emplace(c.sessionHash, e.playerId, now);
                }
            }
            boards_.Change([&](BoardMemory::Writer& memory) {
                for (std::size_t i = 0; i < group.size(); ++i) {
                    const Effect& e = effects[i];
                    if (!e.applies) continue;
                    const StoreChange& c = group[i].change;
                    switch (c.kind) {
                        case StoreChange::Kind::Authenticate:
                            memory.SetCountry(e.playerId, c.country);
                            break;
                        case StoreChange::Kind::Rename:
                            memory.SetName(e.playerId, c.name);
                            break;
                        case StoreChange::Kind::Post:
                            if (results[i].raised) memory.Offer(c.board, e.playerId, c.value, e.seq);
                            break;
                    }
                }
            });
        }
    }
    RecordGroup(results, !groupError);
    {
        std::lock_guard health(healthMutex_);
        const auto failed = std::find_if(results.begin(), results.end(), [](const StoreResult& r) { return r.error; });
        // One failed change marks writes as failing even if the others were committed; the next
        // group without an error clears the mark.
        writesOk_ = failed == results.end();
        if (!writesOk_) lastError_ = WhatFailed(failed->error);
    }
    // Memory already has the changes and the locks taken above are released, so a callback can
    // read its own write. It runs on the writer thread, where a slow one holds up the next group.
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (group[i].done) group[i].done(results[i]);
    }
}

// The shared lock is enough to note the use, because Session's times are mutable atomics. An
// expired session is refused like an unknown one but is not erased here.
std::optional<std::int64_t> SqliteScoreStore::FindSession(const Digest& sessionHash) const {
    const std::int64_t now = NowMs();
    std::shared_lock sessions(sessionsMutex_);
    auto it = sessions_.find(sessionHash);
    if (it == sessions_.end()) return std::nullopt;
    const Session& s = it->second;
    const std::int64_t used = s.lastUsedMs.load(std::memory_order_relaxed);
    if (now - used > options_.sessionIdle.count()) return std::nullopt;
    if (now > used) s.lastUsedMs.store(now, std::memory_order_relaxed);
    // The file learns of use now and then, not on every request.
    const std::int64_t step = std::max<std::int64_t>(1, options_.sessionIdle.count() / 20);
    // With the default 30 days the step is 36 hours; the max above keeps it from being 0 when
    // sessionIdle is under 20 ms. Of several lookups that find the step exceeded, only the one
    // that turns the flag from false to true wakes the writer.
    if (now - s.storedUsedMs.load(std::memory_order_relaxed) > step && !sessionUseDue_.exchange(true)) queue_.Wake();
    return s.playerId;
}

// Overdue times are copied under the shared lock and written after it is released, so
// sessionsMutex_ is not held during disk work.
void SqliteScoreStore::StoreSessionUse() {
    const std::int64_t step = std::max<std::int64_t>(1, options_.sessionIdle.count() / 20);
    std::vector<std::pair<Digest, std::int64_t>> due;
    {
        std::shared_lock sessions(sessionsMutex_);
        for (const auto& [hash, s] : sessions_) {
            const std::int64_t used = s.lastUsedMs.load(std::memory_order_relaxed);
            if (used - s.storedUsedMs.load(std::memory_order_relaxed) > step) due.emplace_back(hash, used);
        }
    }
    if (due.empty()) return;
    try {
        std::lock_guard connection(connection_);
        SqliteTransaction tx(db_);
        for (const auto& [hash, used] : due) sql_->useSession.BindBlob(1, hash.data(), hash.size()).Bind(2, used).Run();
        tx.Commit();
    } catch (const std::exception& e) {
        // storedUsedMs is left alone, so these sessions stay due and the next accepted lookup of
        // one raises the flag again.
        std::lock_guard health(healthMutex_);
        writesOk_ = false;
        lastError_ = e.what();
        return;
    }
    std::shared_lock sessions(sessionsMutex_);
    // Stores the value that was written, not the current lastUsedMs, which a lookup may have moved
    // on since.
    for (const auto& [hash, used] : due) {
        auto it = sessions_.find(hash);
        if (it != sessions_.end()) it->second.storedUsedMs.store(used, std::memory_order_relaxed);
    }
}

// The board reads go straight to boards_ without taking connection_, so they do not wait for the
// writer's SQL.
std::vector<BoardRow> SqliteScoreStore::Slice(BoardId board, std::int64_t offset, std::int64_t count) const {
    return boards_.Slice(board, offset, count);
}

std::vector<BoardRow> SqliteScoreStore::Last(BoardId board, std::int64_t count) const { return boards_.Last(board, count); }

std::vector<BoardRow> SqliteScoreStore::Around(BoardId board, std::int64_t playerId, std::int64_t n) const {
    return boards_.Around(board, playerId, n);
}

std::int64_t SqliteScoreStore::BoardSize(BoardId board) const { return boards_.BoardSize(board); }

std::vector<BoardRow> SqliteScoreStore::FindByName(BoardId board, const std::string& searchForm, std::size_t most) const {
    return boards_.FindByName(board, searchForm, most);
}

std::int64_t SqliteScoreStore::ChangedAtMs(BoardId board) const { return boards_.ChangedAtMs(board); }

std::int64_t SqliteScoreStore::PlayerCount() const { return boards_.PlayerCount(); }

StoreHealth SqliteScoreStore::Health() const {
    StoreHealth h;
    h.kind = "sqlite";
    h.players = PlayerCount();
    std::lock_guard health(healthMutex_);
    h.writesOk = writesOk_;
    h.lastError = writesOk_ ? std::string() : lastError_;
    return h;
}

// Holds connection_ throughout, so the writer's groups wait. Players are inserted, not looked up:
// a device hash already in the file or given twice breaks the UNIQUE rule, and the call throws
// before memory or nextSeq_ changes.
std::vector<std::int64_t> SqliteScoreStore::Import(const std::vector<ImportedPlayer>& players) {
    std::lock_guard connection(connection_);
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
    // This pass must visit players and boards exactly as the first did, so that each score has the
    // same number in memory as in the file. From nextSeq_ 10, two scores for one player and one
    // for the next take 10, 11 and 12 both times, and nextSeq_ becomes 13.
    std::uint64_t replay = nextSeq_;
    boards_.Change([&](BoardMemory::Writer& memory) {
        for (std::size_t i = 0; i < players.size(); ++i) {
            memory.SetPlayer(ids[i], players[i].displayName, players[i].country);
            for (BoardId b = 0; b < players[i].values.size() && b < kBoards.size(); ++b) {
                if (players[i].values[b]) memory.Offer(b, ids[i], *players[i].values[b], replay++);
            }
        }
    });
    nextSeq_ = seq;
    return ids;
}

}  // namespace fb::service
