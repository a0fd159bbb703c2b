/*
 * Keeps the boards in memory in step with the PostgreSQL record from a background thread. Start
 * launches Run, which connects, loads everything once through Load, and then calls ReadOnce until
 * nothing newer is left, after a notification or when the poll falls due. The link between these
 * steps is `watermark_`: changes up to that number are in memory, and the next read asks for those
 * above it. An error drops the connection and is retried, while memory keeps what it has. Measure
 * reports the progress to other threads.
 */
#include "server/ChangeFollower.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

namespace fb::service {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A steady clock does not jump when the system time is set, so the differences taken in Measure
// stay meaningful.
std::int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

// A read-only snapshot: everything read in it is of one moment of the record.
using Snapshot = pqxx::transaction<pqxx::repeatable_read, pqxx::read_only>;

// The highest change number the snapshot sees: every change at or below it is in it.
std::uint64_t SnapshotWatermark(Snapshot& tx) {
    // Scores and players are numbered on one scale, so the higher maximum counts: 40 and 52 give
    // 52. Empty tables give 0, from which ReadOnce reads everything numbered from 1.
    return tx
        .exec1("SELECT greatest(coalesce((SELECT max(reached_seq) FROM scores), 0),"
               " coalesce((SELECT max(changed_seq) FROM players), 0))")[0]
        .as<std::uint64_t>();
}

// Fields of one line of COPY's text format, unescaped; a NULL comes back as nullopt.
class CopyLine {
public:
    // Keeps a view, not a copy, so the line must outlive this object. Fields are taken from left
    // to right, and the calls must follow the column order of the COPY.
    explicit CopyLine(std::string_view line) : rest_(line) {
        if (!rest_.empty() && rest_.back() == '\n') rest_.remove_suffix(1);
    }
    std::optional<std::string> Text() {
        const auto end = std::min(rest_.find('\t'), rest_.size());
        const std::string_view raw = rest_.substr(0, end);
        rest_.remove_prefix(std::min(end + 1, rest_.size()));
        // Tested before unescaping: a bare \N is NULL, whereas a text consisting of those two
        // characters arrives with its backslash doubled and is kept as text.
        if (raw == "\\N") return std::nullopt;
        std::string out;
        out.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // A lone backslash at the very end has nothing to escape and is kept as it is.
            if (raw[i] != '\\' || i + 1 == raw.size()) {
                out.push_back(raw[i]);
                continue;
            }
            switch (const char c = raw[++i]) {
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'v': out.push_back('\v'); break;
                default: out.push_back(c); break;
            }
        }
        return out;
    }
    // Text that does not start with a number, including a NULL, gives 0. The view moves on by the
    // whole field, whatever was parsed, so the next field is still read correctly.
    std::int64_t Number() {
        const auto end = std::min(rest_.find('\t'), rest_.size());
        std::int64_t value = 0;
        std::from_chars(rest_.data(), rest_.data() + end, value);
        rest_.remove_prefix(std::min(end + 1, rest_.size()));
        return value;
    }

private:
    std::string_view rest_;
};

// Board codes as the record spells them, looked up once per run of equal codes.
struct BoardLookup {
    std::string last;
    std::optional<BoardId> board;
    std::optional<BoardId> operator()(const std::string& code) {
        // Both members start empty, so an empty code gives none without a lookup, which is right
        // because no board has an empty code.
        if (code != last) {
            last = code;
            board = FindBoardByLeaderboard(code);
        }
        return board;
    }
};

}  // namespace

// Passes the payload of one channel to a function. The sender's process number is ignored, so
// messages this connection sent itself are passed on as well.
class ChannelReceiver final : public pqxx::notification_receiver {
public:
    ChannelReceiver(pqxx::connection_base& c, const std::string& channel, std::function<void(const std::string&)> f)
        : pqxx::notification_receiver(c, channel), f_(std::move(f)) {}
    void operator()(const std::string& payload, int) override { f_(payload); }

private:
    std::function<void(const std::string&)> f_;
};

// The connection Run listens on, with its two receivers. A null `connection` is the sign for Run
// to connect again.
struct ChangeFollower::Listening {
    std::unique_ptr<pqxx::connection> connection;
    std::unique_ptr<ChannelReceiver> changes, budgets;

    // The receivers leave their connection before it goes.
    void Drop() {
        budgets.reset();
        changes.reset();
        connection.reset();
    }
    ~Listening() { Drop(); }
};

// `seen_` gets its full size here and is then used as a ring, so recording a delay does not
// allocate.
ChangeFollower::ChangeFollower(BoardMemory& memory, Options options)
    : memory_(memory), options_(std::move(options)), seen_(65536) {}

// Sets the flag first and then wakes the waiters, so both a caller of WaitUntilCaughtUp and a
// retry pause in Run can end early. The join keeps the members alive until the thread is done with
// them.
ChangeFollower::~ChangeFollower() {
    stopping_ = true;
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ChangeFollower::Start() {
    thread_ = std::thread([this] { Run(); });
}

bool ChangeFollower::WaitUntilCaughtUp(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The wait also ends on shutdown, so `caughtUp_` is tested once more: stopping before the
    // first full read gives false, as a timeout does.
    return changed_.wait_for(lock, timeout, [this] { return caughtUp_.load() || stopping_.load(); }) && caughtUp_;
}

// Only sets a flag; Run sees it when its current wait on the connection returns, which takes up to
// 100 ms.
void ChangeFollower::Wake() { wake_ = true; }

void ChangeFollower::Log(const std::string& line) const {
    if (options_.log) options_.log(line);
}

// The body of the thread. Each turn connects if needed, loads if that has not been done, reads to
// the end of the record and then waits for a reason to read again. Exceptions from any step end up
// in the one handler below, which starts the turn over.
void ChangeFollower::Run() {
    Listening l;
    auto retry = std::chrono::milliseconds(100);
    auto budgetsDue = SteadyClock::now();
    while (!stopping_) {
        try {
            if (!l.connection) {
                l.connection = std::make_unique<pqxx::connection>(options_.conninfo);
                l.changes = std::make_unique<ChannelReceiver>(*l.connection, "fb_changes", [this](const std::string&) { wake_ = true; });
                // The payloads matter on this channel, so they go straight to `incoming`, on this
                // thread. On the other channel the arrival alone is enough.
                l.budgets = std::make_unique<ChannelReceiver>(*l.connection, "fb_budgets", [this](const std::string& m) {
                    if (options_.incoming) options_.incoming(m);
                });
            }
            // `loaded_` survives a lost connection, so after an outage the thread continues from
            // `watermark_` instead of loading everything again.
            if (!loaded_) Load();
            // Cleared before reading, not after: a change announced during the read sets it again
            // and leads to another read.
            wake_ = false;
            // Each call takes a limited batch; false means more may be waiting, so a long backlog
            // is worked off without pausing.
            while (!ReadOnce(l) && !stopping_) {
            }
            lastCompleteNs_ = SteadyNs();
            if (!reachable_.exchange(true)) Log("PostgreSQL is back: following the record again");
            if (!caughtUp_) {
                // The flag is set under the mutex, so a thread in WaitUntilCaughtUp cannot test it
                // and then miss the wake-up. Nothing here clears it: an outage shows in
                // `reachable_` instead.
                std::lock_guard lock(mutex_);
                caughtUp_ = true;
                changed_.notify_all();
            }
            retry = std::chrono::milliseconds(100);
            // Until the next read: woken by a notification, or the poll comes round.
            const auto next = SteadyClock::now() + options_.poll;
            while (!stopping_ && !wake_ && SteadyClock::now() < next) {
                if (SteadyClock::now() >= budgetsDue && options_.outgoing) {
                    budgetsDue = SteadyClock::now() + options_.budgetPeriod;
                    const std::vector<std::string> messages = options_.outgoing();
                    if (!messages.empty()) {
                        // Without a surrounding transaction each pg_notify takes effect at once;
                        // inside one, they would be held back until the commit.
                        pqxx::nontransaction tx(*l.connection);
                        for (const std::string& m : messages) tx.exec_params("SELECT pg_notify('fb_budgets', $1)", m);
                    }
                }
                const auto until = std::min(next, budgetsDue);
                const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - SteadyClock::now()).count();
                // Waits between 1 ms and 100 ms at a time. The upper bound lets the loop notice
                // `stopping_` and `wake_`, which do not interrupt the wait; the lower one keeps it
                // from spinning when the time has passed.
                l.connection->await_notification(0, std::clamp<long>(left, 1000, 100000));
            }
        } catch (const std::exception& e) {
            // exchange returns the former state, so an outage is logged once and not at every
            // attempt.
            if (reachable_.exchange(false)) Log(std::string("PostgreSQL unreachable: answering from memory: ") + e.what());
            l.Drop();
            std::unique_lock lock(mutex_);
            // Waits on the condition variable rather than sleeping, so the destructor can cut the
            // pause short.
            changed_.wait_for(lock, retry, [this] { return stopping_.load(); });
            // The pauses grow 100, 200, 400, 800 and then 1000 ms; a full read sets them back to
            // 100.
            retry = std::min<std::chrono::milliseconds>(retry * 2, std::chrono::seconds(1));
        }
    }
}

// Gathers the whole record in local tables and hands them to memory in one step at the end. If
// either copy fails, memory is untouched and `loaded_` stays false, so Run tries again from the
// start.
void ChangeFollower::Load() {
    const auto started = SteadyClock::now();
    // Players and scores come through two connections at once, each in its own snapshot;
    // the lower of the two watermarks is one both have everything below.
    PlayerTable players;
    std::vector<std::vector<RankIndex::Entry>> boards(kBoards.size());
    std::uint64_t playersWatermark = 0, scoresWatermark = 0;
    std::exception_ptr playersFailed;
    std::thread playersThread([&] {
        try {
            pqxx::connection c(options_.conninfo);
            Snapshot tx(c);
            playersWatermark = SnapshotWatermark(tx);
            const auto highest = tx.exec1("SELECT coalesce(max(id), 0) FROM players")[0].as<std::int64_t>();
            // Room is made up to the highest id, not the number of players. The clamp caps the
            // reservation at 1 << 26, about 67 million.
            players.Reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(highest, 0, 1 << 26)));
            // The order of these columns is the order in which the fields are read below; change
            // both together.
            pqxx::stream_from copy(tx, "players", std::vector<std::string>{"id", "display_name", "country", "changed_seq"});
            std::string line;
            while (copy.get_raw_line(line)) {
                CopyLine f(line);
                PlayerTable::Player& p = players.At(f.Number());
                p.name = f.Text().value_or("");
                const auto country = f.Text();
                if (country && country->size() == 2) {
                    p.country[0] = (*country)[0];
                    p.country[1] = (*country)[1];
                }
                p.seq = static_cast<std::uint64_t>(f.Number());
            }
            copy.complete();
        } catch (...) {
            // An exception that left the thread function would end the process, so it is carried
            // over and thrown again after the join.
            playersFailed = std::current_exception();
        }
    });
    // Covers the case that reading the scores throws: destroying a thread that is still joinable
    // ends the process, and this one also writes to locals of Load. Those are declared earlier and
    // so are destroyed after the join.
    struct JoinPlayers {
        std::thread& t;
        ~JoinPlayers() {
            if (t.joinable()) t.join();
        }
    } joinPlayers{playersThread};
    {
        pqxx::connection c(options_.conninfo);
        Snapshot tx(c);
        scoresWatermark = SnapshotWatermark(tx);
        pqxx::stream_from copy(tx, "scores", std::vector<std::string>{"board", "player_id", "value", "reached_seq"});
        std::string line;
        BoardLookup board;
        while (copy.get_raw_line(line)) {
            CopyLine f(line);
            const auto b = board(f.Text().value_or(""));
            const std::int64_t player = f.Number(), value = f.Number();
            const auto seq = static_cast<std::uint64_t>(f.Number());
            // A board this build does not know stays in the record untouched.
            if (b) boards[*b].push_back(RankIndex::Entry{player, value, seq, 0});
        }
        copy.complete();
    }
    // The results of the other thread may be read from here on, not before.
    playersThread.join();
    if (playersFailed) std::rethrow_exception(playersFailed);
    std::size_t values = 0;
    for (const auto& b : boards) values += b.size();
    const std::int64_t count = players.Count();
    memory_.Load(std::move(boards), std::move(players));
    // With 120 for players and 100 for scores, following starts at 100. Player changes from 101 to
    // 120 are then read a second time, but no score in between is missed.
    watermark_ = std::min(playersWatermark, scoresWatermark);
    loaded_ = true;
    loadSeconds_ = std::chrono::duration<double>(SteadyClock::now() - started).count();
    char line[160];
    std::snprintf(line, sizeof line, "boards loaded from PostgreSQL: %lld players, %zu values in %.2f s",
                  static_cast<long long>(count), values, loadSeconds_.load());
    Log(line);
}

// Applies one batch of changes above the watermark and returns true when nothing was left behind
// in that snapshot. Run calls it again after false.
bool ChangeFollower::ReadOnce(Listening& l) {
    pqxx::connection& c = *l.connection;
    const std::uint64_t from = watermark_;
    const auto batch = static_cast<std::int64_t>(options_.batch);
    pqxx::result scores, players;
    {
        // Both queries share a snapshot, so the two lists end at the same moment and one watermark
        // can serve for both.
        Snapshot tx(c);
        scores = tx.exec_params(
            "SELECT board, player_id, value, reached_seq, reached_at FROM scores WHERE reached_seq > $1 "
            "ORDER BY reached_seq LIMIT $2",
            from, batch);
        players = tx.exec_params(
            "SELECT id, display_name, country, changed_seq FROM players WHERE changed_seq > $1 "
            "ORDER BY changed_seq LIMIT $2",
            from, batch);
        tx.commit();
    }
    // A full batch may have more behind it: only what lies below both ends is complete.
    std::uint64_t upTo = std::numeric_limits<std::uint64_t>::max();
    // Say the batch is 3, the scores end at 15 and two players have 13 and 18. A score 16 may
    // still be waiting, so `upTo` is 15 and player 18 is left for the next read.
    if (static_cast<std::int64_t>(scores.size()) == batch) upTo = scores.back()[3].as<std::uint64_t>();
    if (static_cast<std::int64_t>(players.size()) == batch) upTo = std::min(upTo, players.back()[3].as<std::uint64_t>());
    // The largest value still in place means that neither list was full.
    const bool complete = upTo == std::numeric_limits<std::uint64_t>::max();
    std::uint64_t highest = from;
    const std::int64_t now = WallClockMs();
    std::vector<double> visible;
    // Nothing new (the usual poll): readers are not held off at all.
    if (scores.empty() && players.empty()) return true;
    memory_.Change([&](BoardMemory::Writer& memory) {
        BoardLookup board;
        for (const auto& row : scores) {
            const auto seq = row[3].as<std::uint64_t>();
            // The rows come in ascending order, so the first one above the limit ends the loop.
            if (seq > upTo) break;
            // Counted before the board is looked up, so rows of an unknown board also move the
            // watermark on and are not read again at every poll.
            highest = std::max(highest, seq);
            const auto b = board(row[0].as<std::string>());
            if (!b) continue;
            // Raises this node made itself are in already; the others are what the
            // freshness is about.
            if (memory.Offer(*b, row[1].as<std::int64_t>(), row[2].as<std::int64_t>(), seq)) {
                const auto reachedAt = row[4].as<std::int64_t>();
                // Clocks on different machines may disagree; a score that seems to come from the
                // future counts as 0 ms.
                if (reachedAt > 0) visible.push_back(static_cast<double>(std::max<std::int64_t>(0, now - reachedAt)));
            }
        }
        for (const auto& row : players) {
            const auto seq = row[3].as<std::uint64_t>();
            if (seq > upTo) break;
            highest = std::max(highest, seq);
            std::optional<std::string> country;
            if (!row[2].is_null()) country = row[2].as<std::string>();
            memory.SetPlayer(row[0].as<std::int64_t>(), row[1].as<std::string>(), country, seq);
        }
    });
    // Set after the changes are in memory, so an exception on the way leaves the old value and the
    // same rows are read again.
    watermark_ = complete ? highest : upTo;
    if (!visible.empty()) {
        const auto at = SteadyClock::now();
        std::lock_guard lock(mutex_);
        // `nextSeen_` keeps counting and the remainder picks the slot, so once the ring is full
        // the oldest delay is overwritten.
        for (double v : visible) seen_[nextSeen_++ % seen_.size()] = Seen{at, static_cast<float>(v)};
    }
    return complete;
}

// Can be called while Run is working: the ring is copied under the mutex and sorted after its
// release, so the follower is held up just briefly.
ChangeFollower::Freshness ChangeFollower::Measure() const {
    Freshness f;
    f.loaded = loaded_;
    f.caughtUp = caughtUp_;
    f.reachable = reachable_;
    f.watermark = watermark_;
    f.loadSeconds = loadSeconds_;
    const std::int64_t last = lastCompleteNs_;
    // Before the first full read there is no time to count from, and 0 is reported; `caughtUp`
    // tells the two cases apart.
    f.behindMs = last == 0 ? 0 : static_cast<double>(SteadyNs() - last) / 1e6;
    std::vector<float> recent;
    {
        std::lock_guard lock(mutex_);
        const auto since = SteadyClock::now() - std::chrono::seconds(10);
        // Until the ring has filled once, the slots from `nextSeen_` on hold no measurements.
        for (std::size_t i = 0; i < std::min(nextSeen_, seen_.size()); ++i) {
            if (seen_[i].at >= since) recent.push_back(seen_[i].visibleMs);
        }
    }
    f.samples = static_cast<std::int64_t>(recent.size());
    if (!recent.empty()) {
        std::sort(recent.begin(), recent.end());
        // Picks a measured value without interpolating: with 150 samples the median is at index 75
        // and 0.99 gives 148. The min keeps the index inside the list.
        auto at = [&](double q) { return recent[std::min(recent.size() - 1, static_cast<std::size_t>(q * recent.size()))]; };
        f.visibleP50Ms = at(0.5);
        f.visibleP99Ms = at(0.99);
        f.visibleMaxMs = recent.back();
    }
    return f;
}

}  // namespace fb::service
