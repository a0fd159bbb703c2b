/*
 * Keeps players, sessions and best scores in PostgreSQL and serves ranked reads from a copy in
 * Redis. Submit queues a change; the writer thread takes changes in groups, commits each group as
 * one transaction, updates Redis and only then calls the callbacks. The keeper thread watches for
 * a copy that may have fallen behind, takes down the key that says it is complete and loads it
 * again from PostgreSQL. Rank reads are refused while that key is missing. Session lookups use a
 * pool of reading connections with a short-lived cache in front.
 */
#include "server/PostgresScoreStore.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <cstdio>

namespace fb::service {

namespace {

// Migrate refuses a database whose version is higher. Raising this number needs a step of its own
// there, because the version row is written as a literal.
constexpr int kPostgresSchemaVersion = 1;
constexpr long kMigrationLock = 0x46424D31;  // any number all nodes agree on

// Wall time in milliseconds since 1970: these times are stored and compared by other nodes and
// after restarts, where a steady clock means nothing.
std::int64_t WallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string Hex(const Digest& d) { return ToHex(d.data(), d.size()); }

// Equal values sort by the member, and ZREVRANGE walks members from the highest: the
// complements put the earlier value, then the lower player, first.
std::string RankMember(std::uint64_t seq, std::int64_t playerId) {
    // Both parts must lie between 0 and kTop, or the fixed width of 15 digits, and with it the
    // order, is lost. Sequence 5 and player 42 give 999999999999994999999999999957:42. The part up
    // to the colon is 31 characters long, which is why the read script takes the id from character
    // 32.
    constexpr long long kTop = 999'999'999'999'999LL;
    char text[64];
    std::snprintf(text, sizeof text, "%015lld%015lld:%lld", kTop - static_cast<long long>(seq),
                  kTop - static_cast<long long>(playerId), static_cast<long long>(playerId));
    return text;
}

// Two characters of country, or -- for none, then the name: FR and Ace give FRAce, and no country
// gives --Ace. Ranks takes this apart again and relies on the fixed two characters.
std::string PlayerInfo(const std::optional<std::string>& country, const std::string& name) {
    return (country && country->size() == 2 ? *country : std::string("--")) + name;
}

// Raises a player's entry: only ever to a higher value, so that a late or repeated
// update (after a rebuild, from another node) cannot lower it.
constexpr const char* kRaiseScript = R"lua(
local old = redis.call('HGET', KEYS[2], ARGV[1])
if old then
  local s = redis.call('ZSCORE', KEYS[1], old)
  if s and tonumber(s) >= tonumber(ARGV[2]) then return 0 end
  redis.call('ZREM', KEYS[1], old)
end
redis.call('ZADD', KEYS[1], ARGV[2], ARGV[3])
redis.call('HSET', KEYS[2], ARGV[1], ARGV[3])
return 1
)lua";

// The same for many players at once (a rebuild's batch): ARGV holds id, value, member
// triples; a few calls for the whole batch rather than a few for each player.
constexpr const char* kRaiseManyScript = R"lua(
local n = #ARGV / 3
local ids = {}
for i = 1, n do ids[i] = ARGV[3 * i - 2] end
local olds = redis.call('HMGET', KEYS[2], unpack(ids))
local zargs, hargs, gone = {}, {}, {}
for i = 1, n do
  local value, member = ARGV[3 * i - 1], ARGV[3 * i]
  local keep = false
  if olds[i] then
    local s = redis.call('ZSCORE', KEYS[1], olds[i])
    if s and tonumber(s) >= tonumber(value) then keep = true else gone[#gone + 1] = olds[i] end
  end
  if not keep then
    zargs[#zargs + 1] = value
    zargs[#zargs + 1] = member
    hargs[#hargs + 1] = ids[i]
    hargs[#hargs + 1] = member
  end
end
if #gone > 0 then redis.call('ZREM', KEYS[1], unpack(gone)) end
if #zargs > 0 then
  redis.call('ZADD', KEYS[1], unpack(zargs))
  redis.call('HSET', KEYS[2], unpack(hargs))
end
return #zargs / 2
)lua";

// One read of a board: nil while the ranks are not complete, else {start, size, then
// id, value, info for each row}. Modes: "slice" (ARGV[2] offset, ARGV[3] count), "last"
// (ARGV[3] count), "around" (ARGV[2] player, ARGV[3] n).
constexpr const char* kReadScript = R"lua(
if redis.call('EXISTS', KEYS[1]) == 0 then return false end
local size = redis.call('ZCARD', KEYS[2])
local start, count = 0, 0
if ARGV[1] == 'slice' then
  start = tonumber(ARGV[2]); count = math.min(tonumber(ARGV[3]), size - start)
elseif ARGV[1] == 'last' then
  count = math.min(tonumber(ARGV[3]), size); start = size - count
else
  local member = redis.call('HGET', KEYS[4], ARGV[2])
  if not member then return {0, size} end
  local pos = redis.call('ZREVRANK', KEYS[2], member)
  if not pos then return {0, size} end
  local n = tonumber(ARGV[3])
  count = math.min(2 * n + 1, size)
  start = math.max(0, math.min(pos - n, size - count))
end
local out = {start, size}
if count <= 0 then return out end
local m = redis.call('ZREVRANGE', KEYS[2], start, start + count - 1, 'WITHSCORES')
local ids = {}
for i = 1, #m, 2 do ids[#ids + 1] = string.sub(m[i], 32) end
local infos = redis.call('HMGET', KEYS[3], unpack(ids))
for k = 1, #ids do
  out[#out + 1] = ids[k]
  out[#out + 1] = m[2 * k]
  out[#out + 1] = infos[k] or '--'
end
return out
)lua";

// A budget that refills evenly, kept in Redis for every node; the clock is Redis's own.
constexpr const char* kBudgetScript = R"lua(
local capacity = tonumber(ARGV[1])
local perMs = capacity / 60000
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
local b = redis.call('HMGET', KEYS[1], 't', 'u')
local tokens = tonumber(b[1]) or capacity
local updated = tonumber(b[2]) or now
if now > updated then tokens = math.min(capacity, tokens + (now - updated) * perMs) end
local wait = 0
if tokens >= 1 then tokens = tokens - 1 else wait = math.max(1, math.ceil((1 - tokens) / perMs / 1000)) end
redis.call('HSET', KEYS[1], 't', tostring(tokens), 'u', tostring(math.max(updated, now)))
redis.call('PEXPIRE', KEYS[1], 120000)
return wait
)lua";

// Holds no counts itself: each kind and key has one hash in Redis, so the nodes draw on the same
// budget.
class RedisBudgets final : public SharedBudgets {
public:
    RedisBudgets(RedisPool& redis, std::string prefix) : redis_(redis), prefix_(std::move(prefix)) {}
    // Returns nothing when the call may go ahead, otherwise the seconds to wait. With perMinute 6
    // a token comes back every 10 seconds, so a budget at 0.25 lacks 0.75, which takes 7.5 seconds
    // and is answered as 8. A refused call uses up no token. An unseen key starts full, so an
    // entry may expire after two idle minutes: it would have been full after one.
    std::optional<int> Take(std::string_view kind, const std::string& key, int perMinute) override {
        // The key as a digest: no token is ever written to Redis as sent.
        const std::string name = prefix_ + "limit:" + std::string(kind) + ":" + ToHex(Sha256(key).data(), 16);
        const RedisValue v = redis_.Command({"EVAL", kBudgetScript, "1", name, std::to_string(perMinute)});
        // Any other reply holds no verdict, so it is thrown and not read as permission.
        if (v.type != RedisValue::Type::Integer) throw StoreUnavailable("Redis: " + v.text);
        if (v.integer > 0) return static_cast<int>(v.integer);
        return std::nullopt;
    }

private:
    RedisPool& redis_;
    std::string prefix_;
};

}  // namespace

// Reading connections, one per caller at a time; a broken one is dropped and made anew.
struct PostgresScoreStore::Pool {
    explicit Pool(std::string c) : conninfo(std::move(c)) {}

    // Runs f on a connection no other caller holds. The mutex covers only the list, so a slow
    // query does not hold up other callers. A connection is made only when none is idle, so the
    // pool grows to the largest number of callers at once. f must end its transaction before it
    // returns, since the connection goes straight back.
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
            // The result is used after the connection may have gone to another caller, so it must
            // stand on its own; a pqxx::result does, as it carries its rows.
            auto result = f(*c);
            std::lock_guard lock(mutex);
            idle.push_back(std::move(c));
            return result;
        } catch (const pqxx::broken_connection& e) {
            throw StoreUnavailable(std::string("PostgreSQL cannot be reached: ") + e.what());
        } catch (const pqxx::sql_error& e) {
            // A server shutting down answers in SQL errors too; the connection may be gone.
            if (c && c->is_open()) {
                // An ordinary SQL error leaves the connection usable: unwinding out of f has
                // already ended its transaction.
                std::lock_guard lock(mutex);
                idle.push_back(std::move(c));
            }
            throw StoreError(std::string("PostgreSQL: ") + e.what());
        }
    }

    std::string conninfo;
    std::mutex mutex;
    std::vector<std::unique_ptr<pqxx::connection>> idle;
};

// Used by the constructor and Migrate before the threads start, and from then on by the writer
// thread alone, so no mutex guards it.
struct PostgresScoreStore::Writing {
    std::unique_ptr<pqxx::connection> connection;
};

// The other members read options_, because the parameter has been moved from; options_ therefore
// has to be initialised ahead of them. Construction fails without PostgreSQL, while trouble with
// Redis is left to the keeper.
PostgresScoreStore::PostgresScoreStore(Options options)
    : options_(std::move(options)),
      nodeId_(NewSessionToken().substr(0, 16)),
      readers_(std::make_unique<Pool>(options_.conninfo)),
      writing_(std::make_unique<Writing>()),
      redis_(options_.redis) {
    try {
        writing_->connection = std::make_unique<pqxx::connection>(options_.conninfo);
    } catch (const std::exception& e) {
        throw StoreError(std::string("cannot connect to PostgreSQL: ") + e.what());
    }
    // Has to finish before writer_ starts, as both use the writing connection.
    Migrate();
    try {
        // Lapses after 3 seconds unless the keeper renews it, so a stopped node is soon seen as
        // gone. A failure here is ignored because the keeper sets the key again on its next pass.
        redis_.Command({"SET", Key("alive:") + nodeId_, "1", "PX", "3000"});
    } catch (const std::exception&) {
    }
    // Missing ranks are rebuilt before this node serves (unless another node is at it);
    // the keeper takes over from here.
    try {
        const RedisValue ready = redis_.Command({"EXISTS", Key("ready")});
        if (ready.type == RedisValue::Type::Integer && ready.integer == 0) RebuildRanks();
    } catch (const std::exception& e) {
        Log(std::string("ranks not ready yet: ") + e.what());
    }
    // The threads start last, when the schema and the members they use are in place.
    writer_ = std::thread([this] { WriterLoop(); });
    keeper_ = std::thread([this] { KeeperLoop(); });
}

PostgresScoreStore::~PostgresScoreStore() {
    // Comes before the wake-up below: the keeper tests queue_.Stopping() when it wakes and would
    // otherwise carry on.
    queue_.Stop();
    {
        std::lock_guard lock(keeperMutex_);
    }
    // If the keeper is busy and misses this, its next wait ends after 250 ms and it sees the stop
    // then.
    keeperWake_.notify_all();
    // Both threads use members of this object, so they must have ended before any member is
    // destroyed.
    if (writer_.joinable()) writer_.join();
    if (keeper_.joinable()) keeper_.join();
}

void PostgresScoreStore::Log(const std::string& line) const {
    if (options_.log) options_.log(line);
}

// Creates the tables in an empty database and leaves one at version 1 as it is. PostgreSQL rolls
// back table creation like any other change, so a failure halfway leaves neither tables nor a
// version row behind.
void PostgresScoreStore::Migrate() {
    try {
        pqxx::work tx(*writing_->connection);
        // Nodes starting together take turns here; the lock goes with the transaction.
        tx.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
        tx.exec("CREATE TABLE IF NOT EXISTS fb_schema(version integer NOT NULL)");
        // An empty fb_schema has a null maximum; coalesce turns it into 0, which stands for a new
        // database.
        const pqxx::row found = tx.exec1("SELECT coalesce(max(version), 0) FROM fb_schema");
        const int version = found[0].as<int>();
        if (version > kPostgresSchemaVersion) {
            throw StoreError("the database was made by a newer service (schema " + std::to_string(version) + ")");
        }
        if (version < 1) {
            tx.exec(
                "CREATE TABLE players("
                "  id bigserial PRIMARY KEY,"
                "  device_hash text NOT NULL UNIQUE,"
                "  display_name text NOT NULL DEFAULT '',"
                "  country text,"
                "  created_at bigint NOT NULL);"
                "CREATE TABLE sessions("
                "  id bigserial PRIMARY KEY,"
                "  token_hash text NOT NULL UNIQUE,"
                "  player_id bigint NOT NULL REFERENCES players(id),"
                "  created_at bigint NOT NULL,"
                "  last_used_at bigint NOT NULL);"
                "CREATE INDEX sessions_by_player ON sessions(player_id, id);"
                "CREATE TABLE scores("
                "  board text NOT NULL,"
                "  player_id bigint NOT NULL REFERENCES players(id),"
                "  value bigint NOT NULL,"
                "  reached_seq bigint NOT NULL,"
                "  reached_at bigint NOT NULL,"
                "  PRIMARY KEY(board, player_id));"
                "CREATE SEQUENCE reached_seq;"
                "INSERT INTO fb_schema(version) VALUES (1);");
        }
        tx.commit();
    } catch (const StoreError&) {
        // Passed on as it is; the next handler would wrap the message about the newer service in a
        // second one.
        throw;
    } catch (const std::exception& e) {
        throw StoreError(std::string("cannot prepare the PostgreSQL schema: ") + e.what());
    }
}

// The outcome comes through done. CommitGroup calls it on the writer thread, so a callback that
// blocks holds up the groups behind it.
void PostgresScoreStore::Submit(StoreChange change, ChangeDone done) {
    queue_.Add(std::move(change), std::move(done),
               [] { return std::make_exception_ptr(StoreUnavailable("the store is stopping")); });
}

// This one thread does the node's commits, so two groups never meet on the writing connection.
void PostgresScoreStore::WriterLoop() {
    std::vector<Job> group;
    while (queue_.Take(group, options_.groupCommit)) {
        CommitGroup(group);
        // Lets go of the changes and callbacks already answered before the next group is awaited.
        group.clear();
    }
}

// Works in a fixed order: PostgreSQL, then Redis, then the callbacks. A change answered without an
// error is therefore committed, and Redis has either been updated or is marked for a rebuild. Each
// change ends with one result: its own, its own error, or the error of the whole group.
void PostgresScoreStore::CommitGroup(std::vector<Job>& group) {
    std::vector<StoreResult> results(group.size());
    // What Redis learns once the group is committed.
    std::vector<std::vector<std::string>> cacheUpdates;
    // Commands gather here while the transaction is open and move to cacheUpdates only after the
    // commit, so a group that is rolled back sends no updates to Redis.
    std::vector<std::vector<std::string>> pending;
    std::exception_ptr groupError;
    bool dropsSessions = false;
    const std::int64_t now = WallMs();
    try {
        // An earlier group may have dropped the connection after a failure; the next one opens
        // another.
        if (!writing_->connection || !writing_->connection->is_open()) {
            writing_->connection = std::make_unique<pqxx::connection>(options_.conninfo);
        }
        pqxx::work tx(*writing_->connection);
        for (std::size_t i = 0; i < group.size(); ++i) {
            const StoreChange& c = group[i].change;
            std::vector<std::vector<std::string>> mine;
            try {
                // A savepoint for each change. Without it one failed statement would abort the
                // whole PostgreSQL transaction, and the other changes in the group with it.
                pqxx::subtransaction sub(tx, "change");
                switch (c.kind) {
                    case StoreChange::Kind::Authenticate: {
                        // DO UPDATE, unlike DO NOTHING, makes RETURNING give a row for a known
                        // device too. A row just inserted has xmax 0, which tells a new player
                        // from a returning one. The country follows the latest sign-in, so a
                        // request without one sets it to null.
                        const pqxx::row who = sub.exec_params1(
                            "INSERT INTO players(device_hash, country, created_at) VALUES($1, NULLIF($2, ''), $3) "
                            "ON CONFLICT (device_hash) DO UPDATE SET country = excluded.country "
                            "RETURNING id, display_name, (xmax = 0)",
                            Hex(c.deviceHash), c.country.value_or(""), now);
                        Authentication& a = results[i].authentication;
                        a.playerId = who[0].as<std::int64_t>();
                        a.displayName = who[1].as<std::string>();
                        a.newPlayer = who[2].as<bool>();
                        sub.exec_params(
                            "INSERT INTO sessions(token_hash, player_id, created_at, last_used_at) VALUES($1, $2, $3, $3)",
                            Hex(c.sessionHash), a.playerId, now);
                        // Runs after the insert so that the new session counts among the newest.
                        // With a limit of 3 and session ids 4, 7, 9 and 12, the row with id 4
                        // goes.
                        sub.exec_params(
                            "DELETE FROM sessions WHERE player_id = $1 AND id NOT IN "
                            "(SELECT id FROM sessions WHERE player_id = $1 ORDER BY id DESC LIMIT $2)",
                            a.playerId, options_.sessionsPerPlayer);
                        mine.push_back({"HSET", Key("players"), std::to_string(a.playerId), PlayerInfo(c.country, a.displayName)});
                        dropsSessions = true;
                        break;
                    }
                    case StoreChange::Kind::Rename: {
                        // An unknown player id gives no row: nothing is changed, Redis gets no
                        // command and the result carries no error.
                        const pqxx::result r = sub.exec_params(
                            "UPDATE players SET display_name = $2 WHERE id = $1 RETURNING country", c.playerId, c.name);
                        if (!r.empty()) {
                            std::optional<std::string> country;
                            if (!r[0][0].is_null()) country = r[0][0].as<std::string>();
                            mine.push_back({"HSET", Key("players"), std::to_string(c.playerId), PlayerInfo(country, c.name)});
                        }
                        break;
                    }
                    case StoreChange::Kind::Post: {
                        // A post that is not higher changes nothing and returns no row. With 500
                        // stored, another 500 keeps the old reached_seq and so the player's place
                        // among equals, while 501 takes a new one. nextval may be drawn in either
                        // case, so the numbers have gaps; only their order matters.
                        const pqxx::result r = sub.exec_params(
                            "INSERT INTO scores(board, player_id, value, reached_seq, reached_at) "
                            "VALUES($1, $2, $3, nextval('reached_seq'), $4) "
                            "ON CONFLICT (board, player_id) DO UPDATE SET value = excluded.value, "
                            "reached_seq = excluded.reached_seq, reached_at = excluded.reached_at "
                            "WHERE excluded.value > scores.value RETURNING reached_seq",
                            std::string(kBoards[c.board].leaderboard), c.playerId, c.value, now);
                        if (!r.empty()) {
                            results[i].raised = true;
                            // The sequence breaks ties, not the time: posts in one group share the
                            // same now.
                            const auto seq = r[0][0].as<std::int64_t>();
                            mine.push_back({"EVAL", kRaiseScript, "2", BoardKey(c.board), BestKey(c.board),
                                            std::to_string(c.playerId), std::to_string(c.value),
                                            RankMember(static_cast<std::uint64_t>(seq), c.playerId)});
                        }
                        break;
                    }
                }
                // The Redis commands join pending only after the savepoint is released; those of a
                // failed change are thrown away with mine.
                sub.commit();
                for (auto& m : mine) pending.push_back(std::move(m));
            } catch (const pqxx::broken_connection&) {
                // The transaction is lost with its connection, so no later change can succeed; the
                // outer handler fails the whole group.
                throw;
            } catch (const pqxx::sql_error&) {
                // Clears fields filled in before the failing statement, such as the id of a player
                // whose row has just been rolled back.
                results[i] = StoreResult{};
                results[i].error = std::current_exception();
            }
        }
        if (!pending.empty()) {
            // Between this commit and Redis's update a crash would leave Redis behind with
            // nobody the wiser: this node says so first, and clears it once Redis is updated.
            // A node that finds the mark of a node no longer alive rebuilds the ranks.
            try {
                redis_.Command({"SADD", Key("inflight"), nodeId_});
                // Stands behind the group's updates in the pipeline, so that the mark outlasts
                // them.
                pending.push_back({"SREM", Key("inflight"), nodeId_});
            } catch (const std::exception&) {
                MarkRanksStale();  // Redis is away: it will be rebuilt when it is back
            }
        }
        // Reached even when Redis could not be marked: PostgreSQL alone decides what is stored.
        tx.commit();
        cacheUpdates = std::move(pending);
    } catch (const pqxx::broken_connection& e) {
        groupError = std::make_exception_ptr(StoreUnavailable(std::string("PostgreSQL cannot be reached: ") + e.what()));
        writing_->connection.reset();
    } catch (const pqxx::in_doubt_error& e) {
        // The commit may or may not have happened: not acknowledged, and Redis is re-read.
        groupError = std::make_exception_ptr(StoreUnavailable(std::string("PostgreSQL commit in doubt: ") + e.what()));
        writing_->connection.reset();
        MarkRanksStale();
    } catch (const std::exception& e) {
        groupError = std::make_exception_ptr(StoreError(std::string("PostgreSQL: ") + e.what()));
        // After other errors an open connection is kept for the next group, and only a closed one
        // is dropped.
        if (writing_->connection && !writing_->connection->is_open()) writing_->connection.reset();
    }
    if (dropsSessions) {
        // A new session may have pushed out an old one: ask PostgreSQL again.
        std::lock_guard lock(sessionCacheMutex_);
        // The whole cache goes, because the DELETE does not report which token hashes it removed.
        sessionCache_.clear();
    }
    if (groupError) {
        // Nothing in the group is known to be stored, so changes that had gone through on their
        // own are reported as failed too.
        for (auto& r : results) {
            r = StoreResult{};
            r.error = groupError;
        }
    } else if (!cacheUpdates.empty()) {
        try {
            for (const RedisValue& v : redis_.Pipeline(cacheUpdates)) {
                // A command Redis refuses counts like a lost connection: an update is missing, and
                // only a rebuild makes it good.
                if (v.type == RedisValue::Type::Error) throw StoreUnavailable("Redis: " + v.text);
            }
        } catch (const std::exception& e) {
            // Committed, so answered; but Redis now lags behind PostgreSQL: rebuild it.
            Log(std::string("ranks out of date, to be rebuilt: ") + e.what());
            MarkRanksStale();
        }
    }
    {
        std::lock_guard health(healthMutex_);
        // One failed change is enough to report writes as not ok; the next group without an error
        // sets it right again.
        const auto failed = std::find_if(results.begin(), results.end(), [](const StoreResult& r) { return r.error; });
        writesOk_ = failed == results.end();
        if (!writesOk_) {
            try {
                // The text of a stored exception can only be reached by throwing it again.
                std::rethrow_exception(failed->error);
            } catch (const std::exception& e) {
                lastError_ = e.what();
            }
        }
    }
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (group[i].done) group[i].done(results[i]);
    }
}

// Only sets a flag and wakes the keeper, so the writer makes no Redis call for it. A wake-up that
// comes while the keeper is busy is made good by its 250 ms timeout.
void PostgresScoreStore::MarkRanksStale() const {
    ranksStale_ = true;
    keeperWake_.notify_all();
}

void PostgresScoreStore::KeeperLoop() {
    std::unique_lock lock(keeperMutex_);
    for (;;) {
        // Needs no predicate: a false or early wake-up merely brings the next pass forward, and
        // each pass looks at everything afresh.
        keeperWake_.wait_for(lock, std::chrono::milliseconds(250));
        if (queue_.Stopping()) return;
        // Let go during the calls below, which can last as long as a full rebuild, so that the
        // destructor can take the mutex meanwhile.
        lock.unlock();
        try {
            if (ranksStale_) {
                // Whatever Redis holds may be behind PostgreSQL: take it down for a rebuild.
                redis_.Command({"DEL", Key("ready")});
                ranksStale_ = false;
            }
            // This node is alive (for the marks above); any mark of a node that is not means
            // a commit whose Redis update may never have come.
            redis_.Command({"SET", Key("alive:") + nodeId_, "1", "PX", "3000"});
            const RedisValue marks = redis_.Command({"SMEMBERS", Key("inflight")});
            for (const RedisValue& mark : marks.elements) {
                // A node's own mark is no sign of a crash: its writer is still there to clear it.
                if (mark.text == nodeId_) continue;
                const RedisValue alive = redis_.Command({"EXISTS", Key("alive:") + mark.text});
                if (alive.type == RedisValue::Type::Integer && alive.integer == 0) {
                    Log("a node stopped between a commit and its ranks update: ranks to be rebuilt");
                    // The ready key goes first and the mark second. If this node stops in between,
                    // the mark is still there for another node to find.
                    redis_.Pipeline({{"DEL", Key("ready")}, {"SREM", Key("inflight"), mark.text}});
                }
            }
            const RedisValue ready = redis_.Command({"EXISTS", Key("ready")});
            // If another node holds the rebuild lock this returns false, and the key is looked at
            // again on the next pass.
            if (ready.type == RedisValue::Type::Integer && ready.integer == 0) RebuildRanks();
        } catch (const std::exception& e) {
            // Redis away: reads answer unavailable until it is back and rebuilt.
            ranksStale_ = true;
        }
        lock.lock();
    }
}

// Loads the names and then each board from PostgreSQL, page by page, while nodes go on committing.
// A change made meanwhile may reach Redis before an older page does; HSETNX and the raising
// scripts keep that page from overwriting it. Returns false when another node is rebuilding and
// throws when the load fails.
bool PostgresScoreStore::RebuildRanks() {
    const std::string lockKey = Key("rebuilding");
    // NX lets a single node win, and the expiry after 5 minutes frees the lock if that node dies.
    // A status reply means the key was set; a nil means it was already there.
    const RedisValue got = redis_.Command({"SET", lockKey, "1", "NX", "PX", "300000"});
    if (got.type != RedisValue::Type::Status) return false;  // another node is at it
    rebuilding_ = true;
    const auto started = std::chrono::steady_clock::now();
    std::int64_t players = 0, values = 0;
    double namesSeconds = 0;
    try {
        // Old entries must go first: the raising scripts never lower a value, so one that is too
        // high would survive the load.
        std::vector<std::vector<std::string>> wipe = {{"DEL", Key("players")}};
        for (BoardId b = 0; b < kBoards.size(); ++b) {
            wipe.push_back({"DEL", BoardKey(b)});
            wipe.push_back({"DEL", BestKey(b)});
        }
        redis_.Pipeline(wipe);
        const auto batch = static_cast<std::int64_t>(options_.rebuildBatch);
        // Names: written only where no newer rename has landed since the wipe.
        for (std::int64_t after = 0;;) {
            // Each page starts after the last id seen, which the primary key finds directly. Ids
            // start at 1, so 0 comes before the first. The loop ends on an empty page, so one
            // query more than the filled pages is made.
            const pqxx::result rows = readers_->Use([&](pqxx::connection& c) {
                pqxx::nontransaction tx(c);
                return tx.exec_params("SELECT id, display_name, country FROM players WHERE id > $1 ORDER BY id LIMIT $2",
                                      after, batch);
            });
            if (rows.empty()) break;
            std::vector<std::vector<std::string>> writes;
            for (const auto& row : rows) {
                std::optional<std::string> country;
                if (!row[2].is_null()) country = row[2].as<std::string>();
                const auto id = row[0].as<std::int64_t>();
                writes.push_back({"HSETNX", Key("players"), std::to_string(id), PlayerInfo(country, row[1].as<std::string>())});
                after = id;
            }
            redis_.Pipeline(writes);
            players += static_cast<std::int64_t>(rows.size());
        }
        namesSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        for (BoardId b = 0; b < kBoards.size(); ++b) {
            const std::string board(kBoards[b].leaderboard);
            for (std::int64_t after = 0;;) {
                // Follows the primary key, board and then player_id, so a late page costs about as
                // much as an early one.
                const pqxx::result rows = readers_->Use([&](pqxx::connection& c) {
                    pqxx::nontransaction tx(c);
                    return tx.exec_params(
                        "SELECT player_id, value, reached_seq FROM scores WHERE board = $1 AND player_id > $2 "
                        "ORDER BY player_id LIMIT $3",
                        board, after, batch);
                });
                if (rows.empty()) break;
                // One script call takes the whole page: 500 rows become 1500 arguments after the
                // keys, so rebuildBatch also sets how long a single call keeps Redis busy.
                std::vector<std::string> raise = {"EVAL", kRaiseManyScript, "2", BoardKey(b), BestKey(b)};
                for (const auto& row : rows) {
                    const auto id = row[0].as<std::int64_t>();
                    raise.push_back(std::to_string(id));
                    raise.push_back(std::to_string(row[1].as<std::int64_t>()));
                    raise.push_back(RankMember(static_cast<std::uint64_t>(row[2].as<std::int64_t>()), id));
                    after = id;
                }
                const RedisValue done = redis_.Command(raise);
                if (done.type == RedisValue::Type::Error) throw StoreUnavailable("Redis: " + done.text);
                values += static_cast<std::int64_t>(rows.size());
            }
        }
        // The ready key is set only when every board is loaded, and before the lock goes, so that
        // no node finds the lock free with the ranks still missing.
        redis_.Pipeline({{"SET", Key("ready"), "1"}, {"DEL", lockKey}});
    } catch (...) {
        rebuilding_ = false;
        try {
            // Frees the lock at once, so the next keeper pass can try again without waiting for
            // the expiry. The ready key has not been set, so half-loaded boards are not served.
            redis_.Command({"DEL", lockKey});
        } catch (...) {
        }
        throw;
    }
    rebuilding_ = false;
    char line[200];
    std::snprintf(line, sizeof line, "ranks rebuilt from PostgreSQL: %lld players, %lld values in %.2f s (names %.2f s)",
                  static_cast<long long>(players), static_cast<long long>(values),
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), namesSeconds);
    Log(line);
    return true;
}

// Answers a found session from memory for up to a second, so a busy player does not cost a query
// on every request. The mutex is not held during the query; two callers may then ask for the same
// session, which costs only the extra query.
std::optional<std::int64_t> PostgresScoreStore::FindSession(const Digest& sessionHash) const {
    constexpr auto kHeld = std::chrono::seconds(1);
    // Taken before the query, so that the held second counts from before the row was read and not
    // from when the reply came.
    const auto checkedAt = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(sessionCacheMutex_);
        auto it = sessionCache_.find(sessionHash);
        if (it != sessionCache_.end() && checkedAt - it->second.checked < kHeld) return it->second.playerId;
    }
    std::optional<std::int64_t> player = FindStoredSession(sessionHash);
    std::lock_guard lock(sessionCacheMutex_);
    // Bounds the memory. Losing the entries costs only fresh queries.
    if (sessionCache_.size() > 100000) sessionCache_.clear();
    if (player) {
        sessionCache_[sessionHash] = CachedSession{*player, checkedAt};
    } else {
        // Only found sessions are held; a miss also removes the entry left from an earlier find.
        sessionCache_.erase(sessionHash);
    }
    return player;
}

// Gives nothing for an unknown hash or for a session unused longer than sessionIdle. An expired
// row is only ignored here, not deleted.
std::optional<std::int64_t> PostgresScoreStore::FindStoredSession(const Digest& sessionHash) const {
    const std::int64_t now = WallMs();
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
            // With an idle limit of 20000 the row is written once its stored time is more than
            // 1000 old; the floor of 1 is for very small limits. The last condition keeps a later
            // time, written by another node, from being set back.
            tx.exec_params("UPDATE sessions SET last_used_at = $2 WHERE token_hash = $1 AND last_used_at < $2", hash, now);
        }
        return r[0][0].as<std::int64_t>();
    });
}

// The script runs as one step in Redis, so the ready check, the order and the names belong to the
// same moment. The mode decides what a and b are: offset and count for slice, nothing and count
// for last, player and n for around.
std::vector<BoardRow> PostgresScoreStore::Ranks(BoardId board, const std::string& mode, std::int64_t a,
                                                std::int64_t b) const {
    const RedisValue v = redis_.Command({"EVAL", kReadScript, "4", Key("ready"), BoardKey(board), Key("players"),
                                         BestKey(board), mode, std::to_string(a), std::to_string(b)});
    if (v.type == RedisValue::Type::Error) throw StoreUnavailable("Redis: " + v.text);
    // A missing ready key comes back as nil and not as an array. An empty board or an unknown
    // player still gives start and size, and so ends as an empty list without an error.
    if (v.type != RedisValue::Type::Array || v.elements.size() < 2) {
        // Wakes the keeper, which checks the ready key without waiting out its 250 ms.
        keeperWake_.notify_all();
        throw StoreUnavailable("the ranks are being rebuilt");
    }
    const std::int64_t start = v.elements[0].integer;
    std::vector<BoardRow> rows;
    // Rows come in threes after start and size: 8 elements are two rows, beginning at 2 and 5.
    for (std::size_t i = 2; i + 2 < v.elements.size(); i += 3) {
        BoardRow row;
        row.playerId = std::stoll(v.elements[i].text);
        row.value = std::stoll(v.elements[i + 1].text);
        const std::string& info = v.elements[i + 2].text;
        // Undoes PlayerInfo. A player without stored info arrives as a bare -- and gets neither
        // country nor name.
        if (info.size() >= 2 && info.compare(0, 2, "--") != 0) row.country = info.substr(0, 2);
        row.userName = info.size() > 2 ? info.substr(2) : std::string();
        // rows.size() is read before this row is added: a start of 10 gives ranks 11, 12 and so
        // on.
        row.rank = start + static_cast<std::int64_t>(rows.size()) + 1;
        rows.push_back(std::move(row));
    }
    return rows;
}

// The script cuts the count at the end of the board: on a board of 10, offset 8 and count 5 give
// ranks 9 and 10. An offset past the end gives no rows.
std::vector<BoardRow> PostgresScoreStore::Slice(BoardId board, std::int64_t offset, std::int64_t count) const {
    if (offset < 0) offset = 0;
    if (count <= 0) return {};
    return Ranks(board, "slice", offset, count);
}

// The lowest rows, still in rank order: a count of 3 on a board of 10 starts at 7 and gives ranks
// 8 to 10. A count above the size gives the whole board.
std::vector<BoardRow> PostgresScoreStore::Last(BoardId board, std::int64_t count) const {
    if (count <= 0) return {};
    return Ranks(board, "last", 0, count);
}

// Up to 2n+1 rows with the player among them; near an end the window shifts and does not shrink.
// On a board of 10 with n 2, the last player gets ranks 6 to 10 and the first gets 1 to 5. With n
// 0 only the player's own row comes back, and a player not on the board gives none.
std::vector<BoardRow> PostgresScoreStore::Around(BoardId board, std::int64_t playerId, std::int64_t n) const {
    if (n < 0) return {};
    return Ranks(board, "around", playerId, n);
}

// Does not look at the ready key as Ranks does: during a rebuild this is the number of entries
// loaded so far.
std::int64_t PostgresScoreStore::BoardSize(BoardId board) const {
    const RedisValue v = redis_.Command({"ZCARD", BoardKey(board)});
    return v.type == RedisValue::Type::Integer ? v.integer : 0;
}

// Counted in PostgreSQL, so it is exact even while Redis is being rebuilt, but the cost grows with
// the table.
std::int64_t PostgresScoreStore::PlayerCount() const {
    return readers_->Use([](pqxx::connection& c) {
        pqxx::nontransaction tx(c);
        return tx.exec1("SELECT count(*) FROM players")[0].as<std::int64_t>();
    });
}

// Reports failures as text and does not throw them, so that one store being away does not hide the
// state of the other.
StoreHealth PostgresScoreStore::Health() const {
    StoreHealth h;
    h.kind = "postgresql+redis";
    std::string postgres = "ok", redis = "ok";
    try {
        readers_->Use([](pqxx::connection& c) {
            pqxx::nontransaction tx(c);
            return tx.exec1("SELECT 1")[0].as<int>();
        });
    } catch (const std::exception&) {
        postgres = "unreachable";
    }
    try {
        // The player number is the size of the names hash, which is cheap to read but still
        // growing during a rebuild.
        const auto v = redis_.Pipeline({{"EXISTS", Key("ready")}, {"HLEN", Key("players")}});
        if (v[0].integer == 0) redis = "rebuilding";
        h.players = v[1].integer;
    } catch (const std::exception&) {
        redis = "unreachable";
    }
    h.parts = {{"postgresql", postgres}, {"redis", redis}};
    // Taken only after the network calls above, so a slow store does not keep CommitGroup waiting
    // for this mutex.
    std::lock_guard health(healthMutex_);
    h.writesOk = writesOk_;
    h.lastError = writesOk_ ? std::string() : lastError_;
    return h;
}

// The object returned refers to redis_, so it must not be used after this store is destroyed, even
// though the caller shares its ownership.
std::shared_ptr<SharedBudgets> PostgresScoreStore::Budgets() {
    return std::make_shared<RedisBudgets>(redis_, options_.keyPrefix);
}

}  // namespace fb::service
