/*
 * Stores players, sessions and scores in PostgreSQL while answering board reads from this node's
 * memory. Submitted changes wait in a queue; one writer thread commits them in groups, one
 * transaction each, then updates memory and the session cache, and only then calls the callbacks.
 * A ChangeFollower works on the same memory, and new changes and reads of board rows are refused
 * until it has caught up. Session checks are answered from a cache, with PostgreSQL asked on a
 * miss and a refresher thread rechecking old entries in batches. Session reads and the writer
 * borrow connections from separate pools.
 */
#include "server/PostgresScoreStore.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <cstdio>
#include <map>

#include "server/PostgresSchema.h"

namespace fb::service {

namespace {

using SteadyClock = std::chrono::steady_clock;

std::string Hex(const Digest& d) { return ToHex(d.data(), d.size()); }

// None unless the text has exactly two hex digits for each byte of the digest, in either case; the
// digits a7 become 10 * 16 + 7 = 167.
std::optional<Digest> FromHex(std::string_view text) {
    Digest d{};
    if (text.size() != d.size() * 2) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < d.size(); ++i) {
        const int high = nibble(text[2 * i]), low = nibble(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        d[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return d;
}

// A PostgreSQL array literal of plain words (board codes, numbers, hex digests): nothing
// in them needs quoting, and they reach SQL as one bound parameter.
template <class T>
std::string ArrayOf(const std::vector<T>& items) {
    std::string text = "{";
    for (const auto& item : items) {
        // The size is 1 while only the brace is there, so the first item gets no comma: 3 and 5
        // give {3,5}, and no items give {}, an empty array.
        if (text.size() > 1) text += ',';
        if constexpr (std::is_arithmetic_v<T>) {
            text += std::to_string(item);
        } else {
            text += item;
        }
    }
    return text + "}";
}

std::optional<std::string> CountryOf(const pqxx::field& f) {
    if (f.is_null()) return std::nullopt;
    return f.as<std::string>();
}

// All posts of a group in one statement: the best of each player and board, in the order
// they came (the triggers number them in that order).
constexpr const char* kRaiseMany =
    "INSERT INTO scores(board, player_id, value, reached_seq, reached_at) "
    "SELECT t.board, t.player_id, t.value, 0, $4 "
    "FROM unnest($1::text[], $2::bigint[], $3::bigint[]) WITH ORDINALITY AS t(board, player_id, value, n) ORDER BY t.n "
    "ON CONFLICT (board, player_id) DO UPDATE SET value = excluded.value, "
    "reached_seq = excluded.reached_seq, reached_at = excluded.reached_at "
    "WHERE excluded.value > scores.value RETURNING board, player_id, reached_seq";

// The bests the record has for these boards and players.
constexpr const char* kBestOf =
    "SELECT s.board, s.player_id, s.value, s.reached_seq FROM scores s "
    "JOIN unnest($1::text[], $2::bigint[]) AS t(board, player_id) ON s.board = t.board AND s.player_id = t.player_id";

}  // namespace

// Connections, one per caller at a time; a broken one is dropped and made anew.
struct PostgresScoreStore::Pool {
    Pool(std::string c, ChangeFollower& f) : conninfo(std::move(c)), follower(f) {}

    // Lends f a connection for the length of the call: an idle one, else a new one. It goes back
    // to the pool after success, or after an SQL error that left it open; with a lost connection,
    // or another kind of exception, it is closed as c goes out of scope. f must return a value,
    // and must end its transaction before returning, because the next caller may get the
    // connection at once.
    template <class F>
    auto Use(F&& f) {
        std::unique_ptr<pqxx::connection> c;
        {
            std::lock_guard lock(mutex);
            if (!idle.empty()) {
                c = std::move(idle.back());
                idle.pop_back();
            }
        }
        try {
            if (!c) c = std::make_unique<pqxx::connection>(conninfo);
            auto result = f(*c);
            std::lock_guard lock(mutex);
            idle.push_back(std::move(c));
            return result;
        } catch (const pqxx::broken_connection& e) {
            follower.SetReachable(false);
            throw StoreUnavailable(std::string("PostgreSQL cannot be reached: ") + e.what());
        } catch (const pqxx::sql_error& e) {
            // A server shutting down answers in SQL errors too; then the connection is gone.
            if (c && c->is_open()) {
                std::lock_guard lock(mutex);
                idle.push_back(std::move(c));
                throw StoreError(std::string("PostgreSQL: ") + e.what());
            }
            follower.SetReachable(false);
            throw StoreUnavailable(std::string("PostgreSQL cannot be reached: ") + e.what());
        }
    }

    std::string conninfo;
    ChangeFollower& follower;
    std::mutex mutex;
    std::vector<std::unique_ptr<pqxx::connection>> idle;
};

// The writer and refresher threads start only after the schema is ready, so a failure to connect
// or to prepare it leaves neither of them behind. The pools open nothing here; their connections
// are made on first use.
PostgresScoreStore::PostgresScoreStore(Options options)
    : options_(std::move(options)),
      nodeId_(NewSessionToken().substr(0, 16)),
      budgets_(std::make_shared<ClusterBudgets>(options_.limits, nodeId_)),
      follower_(memory_, ChangeFollower::Options{options_.conninfo, options_.followBatch, std::chrono::milliseconds(100),
                                                 ClusterBudgets::kPeriod, [this] { return budgets_->Outgoing(); },
                                                 [this](std::string_view m) { budgets_->Incoming(m); }, options_.log}) {
    readers_ = std::make_unique<Pool>(options_.conninfo, follower_);
    writers_ = std::make_unique<Pool>(options_.conninfo, follower_);
    try {
        pqxx::connection c(options_.conninfo);
        PreparePostgresSchema(c);
    } catch (const StoreError&) {
        throw;
    } catch (const std::exception& e) {
        throw StoreError(std::string("cannot connect to PostgreSQL: ") + e.what());
    }
    follower_.Start();
    writer_ = std::thread([this] { WriterLoop(); });
    refresher_ = std::thread([this] { RefresherLoop(); });
}

// stopping_ is set under recheckMutex_, so the refresher cannot check it, miss the change and then
// sleep through the notification. Both threads are joined before the members they use are
// destroyed.
PostgresScoreStore::~PostgresScoreStore() {
    queue_.Stop();
    {
        std::lock_guard lock(recheckMutex_);
        stopping_ = true;
    }
    recheckWake_.notify_all();
    if (writer_.joinable()) writer_.join();
    if (refresher_.joinable()) refresher_.join();
}

void PostgresScoreStore::Log(const std::string& line) const {
    if (options_.log) options_.log(line);
}

bool PostgresScoreStore::WaitUntilReady(std::chrono::milliseconds timeout) { return follower_.WaitUntilCaughtUp(timeout); }

void PostgresScoreStore::NeedsServing() const {
    if (!follower_.CaughtUp()) throw StoreUnavailable("the boards are being loaded");
}

// done runs on the calling thread when the change is refused here; for a change that reached a
// group it runs on the writer thread, from CommitGroup. It may be empty.
void PostgresScoreStore::Submit(StoreChange change, ChangeDone done) {
    if (!follower_.CaughtUp()) {
        StoreResult refused;
        refused.error = std::make_exception_ptr(StoreUnavailable("the boards are being loaded"));
        if (done) done(refused);
        return;
    }
    queue_.Add(std::move(change), std::move(done),
               [] { return std::make_exception_ptr(StoreUnavailable("the store is stopping")); });
}

// The only thread that calls CommitGroup, so groups commit one after another and reach memory in
// that order.
void PostgresScoreStore::WriterLoop() {
    std::vector<Job> group;
    while (queue_.Take(group, options_.groupCommit)) {
        CommitGroup(group);
        group.clear();
    }
}

// Commits the group in one transaction and reports each job's outcome; results[i] belongs to
// group[i] throughout. An SQL error in one change fails that change alone, while an error that
// ends the transaction fails them all. Memory, cache and callbacks are touched only after the
// transaction is over, so nothing is shown that PostgreSQL might still undo.
void PostgresScoreStore::CommitGroup(std::vector<Job>& group) {
    std::vector<StoreResult> results(group.size());
    // What this node's memory and session cache learn once the group is committed.
    struct Applied {
        std::size_t job;
        std::uint64_t seq;
        std::optional<std::string> country;  // Authenticate
    };
    std::vector<Applied> applied;
    struct Best {
        BoardId board;
        std::int64_t playerId, value;
        std::uint64_t seq;
    };
    std::vector<Best> known;  // bests the record had before posts that did not raise them
    std::vector<Digest> droppedSessions;
    std::exception_ptr groupError;
    const std::int64_t now = WallClockMs();
    try {
        writers_->Use([&](pqxx::connection& c) {
            pqxx::work tx(c);
            // Runs `work` in a savepoint of its own: an SQL error undoes only that and comes
            // back as the error of its change; a lost connection ends the whole group.
            auto attempt = [&](auto&& work) -> std::exception_ptr {
                try {
                    pqxx::subtransaction sub(tx, "change");
                    work(sub);
                    sub.commit();
                    return nullptr;
                } catch (const pqxx::broken_connection&) {
                    throw;
                } catch (const pqxx::sql_error&) {
                    // With the connection gone, rolling back to the savepoint cannot work either,
                    // so the error has to end the whole group.
                    if (!c.is_open()) throw;
                    return std::current_exception();
                }
            };
            auto fail = [&](std::size_t i, std::exception_ptr error) {
                results[i] = StoreResult{};
                results[i].error = std::move(error);
            };
            // Posts: the best of each player and board in this group, by first arrival.
            std::map<std::pair<BoardId, std::int64_t>, std::size_t> best;
            std::vector<std::size_t> posts;
            for (std::size_t i = 0; i < group.size(); ++i) {
                const StoreChange& ch = group[i].change;
                if (ch.kind == StoreChange::Kind::Post) {
                    // PostgreSQL refuses an upsert that would touch one row twice, so each player
                    // and board may appear once in the statement. Posts of 50, 80 and 70 by one
                    // player on one board leave only the 80, in the place the 50 had; an equal
                    // value keeps the earlier job. The jobs passed over are not marked raised.
                    auto [it, added] = best.try_emplace({ch.board, ch.playerId}, i);
                    if (added) {
                        posts.push_back(i);
                    } else if (ch.value > group[it->second].change.value) {
                        std::replace(posts.begin(), posts.end(), it->second, i);
                        it->second = i;
                    }
                    continue;
                }
                pqxx::result out, gone;
                const std::exception_ptr error = attempt([&](pqxx::transaction_base& sub) {
                    if (ch.kind == StoreChange::Kind::Authenticate) {
                        // One statement both registers a new device and finds a known one. xmax =
                        // 0 holds for a row just inserted and not for one updated through the
                        // conflict, which is how newPlayer is told. An absent country is sent as
                        // an empty string and stored as NULL, so a login without one clears the
                        // stored country.
                        out = sub.exec_params(
                            "INSERT INTO players(device_hash, country, created_at) VALUES($1, NULLIF($2, ''), $3) "
                            "ON CONFLICT (device_hash) DO UPDATE SET country = excluded.country "
                            "RETURNING id, display_name, (xmax = 0), changed_seq",
                            Hex(ch.deviceHash), ch.country.value_or(""), now);
                        const auto player = out[0][0].as<std::int64_t>();
                        sub.exec_params(
                            "INSERT INTO sessions(token_hash, player_id, created_at, last_used_at) VALUES($1, $2, $3, $3)",
                            Hex(ch.sessionHash), player, now);
                        // Ids grow with each session, so the highest are the newest. With a limit
                        // of 3, a player with sessions 4, 7 and 9 who gets 12 loses 4. The insert
                        // comes first so that the new session counts towards the limit.
                        gone = sub.exec_params(
                            "DELETE FROM sessions WHERE player_id = $1 AND id NOT IN "
                            "(SELECT id FROM sessions WHERE player_id = $1 ORDER BY id DESC LIMIT $2) RETURNING token_hash",
                            player, options_.sessionsPerPlayer);
                    } else {
                        out = sub.exec_params(
                            "UPDATE players SET display_name = $2 WHERE id = $1 RETURNING changed_seq, country", ch.playerId,
                            ch.name);
                    }
                });
                if (error) {
                    fail(i, error);
                } else if (ch.kind == StoreChange::Kind::Authenticate) {
                    Authentication& a = results[i].authentication;
                    a.playerId = out[0][0].as<std::int64_t>();
                    a.displayName = out[0][1].as<std::string>();
                    a.newPlayer = out[0][2].as<bool>();
                    for (const auto& row : gone) {
                        // These leave the cache after the commit; otherwise this node would go on
                        // accepting them until a recheck.
                        if (auto d = FromHex(row[0].as<std::string>())) droppedSessions.push_back(*d);
                    }
                    applied.push_back({i, out[0][3].as<std::uint64_t>(), ch.country});
                } else if (!out.empty()) {
                    applied.push_back({i, out[0][0].as<std::uint64_t>(), CountryOf(out[0][1])});
                }
            }
            std::vector<std::pair<std::size_t, std::uint64_t>> raised;  // job, change number
            // Sends the given posts as one upsert, then reads the record's bests for those that
            // raised nothing. It appends to raised and known as it goes, so a caller whose attempt
            // fails must take those entries out again.
            auto raise = [&](pqxx::transaction_base& t, const std::vector<std::size_t>& which) {
                std::vector<std::string> boards;
                std::vector<std::int64_t> players, values;
                for (std::size_t i : which) {
                    boards.emplace_back(kBoards[group[i].change.board].leaderboard);
                    players.push_back(group[i].change.playerId);
                    values.push_back(group[i].change.value);
                }
                // Only rows inserted or raised come back, because the statement's WHERE drops
                // values that are not higher. With 100 on record, a post of 90 is missing from r
                // and one of 120 comes back with its new number.
                const pqxx::result r = t.exec_params(kRaiseMany, ArrayOf(boards), ArrayOf(players), ArrayOf(values), now);
                std::vector<bool> done(which.size(), false);
                for (const auto& row : r) {
                    if (const auto b = FindBoardByLeaderboard(row[0].as<std::string>())) {
                        const std::size_t i = best.at({*b, row[1].as<std::int64_t>()});
                        raised.emplace_back(i, row[2].as<std::uint64_t>());
                        done[static_cast<std::size_t>(std::find(which.begin(), which.end(), i) - which.begin())] = true;
                    }
                }
                // A post below the best the record has (made through another node, maybe not
                // read here yet): the poster still sees that best here at once.
                std::vector<std::string> otherBoards;
                std::vector<std::int64_t> otherPlayers;
                for (std::size_t k = 0; k < which.size(); ++k) {
                    if (done[k]) continue;
                    otherBoards.push_back(boards[k]);
                    otherPlayers.push_back(players[k]);
                }
                if (otherBoards.empty()) return;
                for (const auto& row : t.exec_params(kBestOf, ArrayOf(otherBoards), ArrayOf(otherPlayers))) {
                    if (const auto b = FindBoardByLeaderboard(row[0].as<std::string>())) {
                        known.push_back({*b, row[1].as<std::int64_t>(), row[2].as<std::int64_t>(), row[3].as<std::uint64_t>()});
                    }
                }
            };
            if (!posts.empty() && attempt([&](pqxx::transaction_base& sub) { raise(sub, posts); })) {
                // One bad post must not take the others with it: each on its own.
                raised.clear();
                known.clear();
                for (std::size_t i : posts) {
                    // raise may have added entries before its error; cutting back to these sizes
                    // removes just those and keeps the ones from earlier posts.
                    const std::size_t before = raised.size(), knownBefore = known.size();
                    if (auto error = attempt([&](pqxx::transaction_base& sub) { raise(sub, {i}); })) {
                        raised.resize(before);
                        known.resize(knownBefore);
                        fail(i, error);
                    }
                }
            }
            // Left until the retries are over, so that a post undone with its savepoint is not
            // reported as raised.
            for (const auto& [i, seq] : raised) {
                results[i].raised = true;
                applied.push_back({i, seq, std::nullopt});
            }
            // Also releases the stream lock if the triggers took it; until then, numbered writes
            // from other nodes wait.
            tx.commit();
            // Use keeps the result of its callable in a variable, so the lambda has to return
            // something.
            return 0;
        });
    } catch (const pqxx::in_doubt_error& e) {
        // The commit may or may not have happened: not acknowledged; the follower learns
        // which from the record.
        groupError = std::make_exception_ptr(StoreUnavailable(std::string("PostgreSQL commit in doubt: ") + e.what()));
    } catch (const StoreError&) {
        groupError = std::current_exception();
    } catch (const std::exception& e) {
        groupError = std::make_exception_ptr(StoreError(std::string("PostgreSQL: ") + e.what()));
    }
    // The group is not known to be kept, so changes that succeeded in their own savepoints are
    // reported as failed too.
    if (groupError) {
        for (auto& r : results) {
            r = StoreResult{};
            r.error = groupError;
        }
    } else {
        // Applied here rather than left to the follower, so that callers can see their own changes
        // by the time done is called. Each goes in with the change number PostgreSQL returned for
        // it.
        memory_.Change([&](BoardMemory::Writer& memory) {
            for (const Applied& a : applied) {
                const StoreChange& ch = group[a.job].change;
                switch (ch.kind) {
                    case StoreChange::Kind::Authenticate: {
                        const Authentication& who = results[a.job].authentication;
                        memory.SetPlayer(who.playerId, who.displayName, a.country, a.seq);
                        break;
                    }
                    case StoreChange::Kind::Rename:
                        memory.SetPlayer(ch.playerId, ch.name, a.country, a.seq);
                        break;
                    case StoreChange::Kind::Post:
                        memory.Offer(ch.board, ch.playerId, ch.value, a.seq);
                        break;
                }
            }
            for (const Best& k : known) memory.Offer(k.board, k.playerId, k.value, k.seq);
        });
        std::unique_lock sessions(sessionsMutex_);
        for (const Digest& d : droppedSessions) sessions_.erase(d);
        for (std::size_t i = 0; i < group.size(); ++i) {
            const StoreChange& ch = group[i].change;
            if (ch.kind == StoreChange::Kind::Authenticate && !results[i].error) {
                sessions_[ch.sessionHash] = CachedSession{results[i].authentication.playerId, SteadyClock::now()};
            }
        }
    }
    RecordGroup(results, !groupError);
    {
        std::lock_guard health(healthMutex_);
        const auto failed = std::find_if(results.begin(), results.end(), [](const StoreResult& r) { return r.error; });
        // Tells of the latest group only: one failed change makes it false, and a later group
        // without failures makes it true again.
        writesOk_ = failed == results.end();
        if (!writesOk_) {
            try {
                std::rethrow_exception(failed->error);
            } catch (const std::exception& e) {
                lastError_ = e.what();
            }
        }
    }
    // Last, with none of the locks above held, so a callback that looks at the store finds a
    // committed change already applied. The callbacks run one by one on the writer thread, and the
    // next group waits for them.
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (group[i].done) group[i].done(results[i]);
    }
}

// A cached entry is answered at once, even when due for a recheck, so a session ended through
// another node may pass until the refresher has asked. A player id of -1 in the cache means that
// PostgreSQL had no live session with that hash. A miss asks PostgreSQL on the caller's thread and
// remembers the answer either way.
std::optional<std::int64_t> PostgresScoreStore::FindSession(const Digest& sessionHash) const {
    const auto now = SteadyClock::now();
    {
        std::shared_lock lock(sessionsMutex_);
        auto it = sessions_.find(sessionHash);
        if (it != sessions_.end()) {
            // Copied, because the entry may be erased or replaced once the lock is gone.
            const CachedSession s = it->second;
            lock.unlock();
            // While PostgreSQL is away nothing is queued, and old entries go on counting as they
            // were last seen.
            if (now - s.checked >= options_.sessionRecheck && follower_.Reachable()) {
                // Asked after in the background: this answer does not wait for it.
                std::lock_guard recheck(recheckMutex_);
                if (recheck_.insert(sessionHash).second && recheck_.size() == 1) recheckWake_.notify_one();
            }
            if (s.playerId < 0) return std::nullopt;
            return s.playerId;
        }
    }
    // Never seen here: only PostgreSQL can tell.
    if (!follower_.Reachable()) throw StoreUnavailable("PostgreSQL cannot be reached to check the session");
    const std::optional<std::int64_t> player = LookUpSession(sessionHash);
    RememberSession(sessionHash, player.value_or(-1));
    return player;
}

// Clearing the cache ends no session: each is looked up again on its next use. The bound is 2^22 =
// 4,194,304 entries, hashes remembered as -1 included.
void PostgresScoreStore::RememberSession(const Digest& sessionHash, std::int64_t playerId) const {
    std::unique_lock lock(sessionsMutex_);
    // Bounded: past a few million sessions, start again from those in use.
    if (sessions_.size() > (std::size_t{1} << 22)) sessions_.clear();
    sessions_[sessionHash] = CachedSession{playerId, SteadyClock::now()};
}

// None when the hash is unknown or its last use is longer ago than sessionIdle. With a
// nontransaction each statement takes effect by itself, so there is no commit here.
std::optional<std::int64_t> PostgresScoreStore::LookUpSession(const Digest& sessionHash) const {
    const std::int64_t now = WallClockMs();
    const std::int64_t idle = options_.sessionIdle.count();
    return readers_->Use([&](pqxx::connection& c) -> std::optional<std::int64_t> {
        pqxx::nontransaction tx(c);
        const std::string hash = Hex(sessionHash);
        const pqxx::result r = tx.exec_params("SELECT player_id, last_used_at FROM sessions WHERE token_hash = $1", hash);
        if (r.empty()) return std::nullopt;
        const auto used = r[0][1].as<std::int64_t>();
        if (now - used > idle) return std::nullopt;
        // The use is written now and then, not on every request.
        if (now - used > std::max<std::int64_t>(1, idle / 20)) {
            // Due once more than a twentieth of the idle time has passed: with 30 days, after a
            // day and a half. The max keeps the step at 1 ms when the idle time is below 20 ms.
            // The test on last_used_at keeps a later time written by another node.
            tx.exec_params("UPDATE sessions SET last_used_at = $2 WHERE token_hash = $1 AND last_used_at < $2", hash, now);
        }
        return r[0][0].as<std::int64_t>();
    });
}

void PostgresScoreStore::RefresherLoop() {
    for (;;) {
        std::vector<Digest> due;
        {
            std::unique_lock lock(recheckMutex_);
            // Only stopping_ ends the wait early; otherwise sessions gather for about 200 ms and
            // are asked about in one query.
            recheckWake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopping_.load(); });
            if (stopping_) return;
            // Copied and cleared under the lock, which is released before the query, so
            // FindSession can go on queueing meanwhile.
            due.assign(recheck_.begin(), recheck_.end());
            recheck_.clear();
        }
        if (due.empty()) continue;
        const std::int64_t now = WallClockMs();
        const std::int64_t idle = options_.sessionIdle.count();
        try {
            std::vector<std::string> hashes;
            for (const Digest& d : due) hashes.push_back(Hex(d));
            const pqxx::result found = readers_->Use([&](pqxx::connection& c) {
                pqxx::nontransaction tx(c);
                const std::string list = ArrayOf(hashes);
                pqxx::result r = tx.exec_params(
                    "SELECT token_hash, player_id, last_used_at FROM sessions WHERE token_hash = ANY($1::text[])", list);
                tx.exec_params("UPDATE sessions SET last_used_at = $2 WHERE token_hash = ANY($1::text[]) AND last_used_at < $3",
                               list, now, now - std::max<std::int64_t>(1, idle / 20));
                return r;
            });
            std::unordered_map<Digest, std::int64_t, DigestHash> live;
            for (const auto& row : found) {
                const auto d = FromHex(row[0].as<std::string>());
                if (d && now - row[2].as<std::int64_t>() <= idle) live[*d] = row[1].as<std::int64_t>();
            }
            std::unique_lock lock(sessionsMutex_);
            const auto checked = SteadyClock::now();
            for (const Digest& d : due) {
                // A session not in live had no row or was idle too long; it is stored as -1, and
                // the next FindSession returns none for it.
                auto it = live.find(d);
                sessions_[d] = CachedSession{it == live.end() ? -1 : it->second, checked};
            }
        } catch (const std::exception&) {
            // PostgreSQL away: the sessions stay as last seen until it is back.
        }
    }
}

std::vector<BoardRow> PostgresScoreStore::Slice(BoardId board, std::int64_t offset, std::int64_t count) const {
    NeedsServing();
    return memory_.Slice(board, offset, count);
}

std::vector<BoardRow> PostgresScoreStore::Last(BoardId board, std::int64_t count) const {
    NeedsServing();
    return memory_.Last(board, count);
}

std::vector<BoardRow> PostgresScoreStore::Around(BoardId board, std::int64_t playerId, std::int64_t n) const {
    NeedsServing();
    return memory_.Around(board, playerId, n);
}

// Unlike the reads of rows, this one, ChangedAtMs and PlayerCount do not refuse while the boards
// load; they give what memory holds so far.
std::int64_t PostgresScoreStore::BoardSize(BoardId board) const { return memory_.BoardSize(board); }

std::vector<BoardRow> PostgresScoreStore::FindByName(BoardId board, const std::string& searchForm,
                                                     std::size_t most) const {
    NeedsServing();
    return memory_.FindByName(board, searchForm, most);
}

std::int64_t PostgresScoreStore::ChangedAtMs(BoardId board) const { return memory_.ChangedAtMs(board); }

std::int64_t PostgresScoreStore::PlayerCount() const { return memory_.PlayerCount(); }

StoreHealth PostgresScoreStore::Health() const {
    StoreHealth h;
    h.kind = "postgresql";
    h.players = memory_.PlayerCount();
    const ChangeFollower::Freshness f = follower_.Measure();
    h.parts = {{"postgresql", f.reachable ? "ok" : "unreachable"}};
    h.starting = !f.caughtUp;
    h.freshness = StoreFreshness{f.caughtUp,     f.behindMs,     f.watermark,   f.samples,
                                 f.visibleP50Ms, f.visibleP99Ms, f.visibleMaxMs};
    std::lock_guard health(healthMutex_);
    h.writesOk = writesOk_;
    // lastError_ keeps its old text after writes recover, so it is shown only while the latest
    // group had a failure.
    h.lastError = writesOk_ ? std::string() : lastError_;
    return h;
}

}  // namespace fb::service
