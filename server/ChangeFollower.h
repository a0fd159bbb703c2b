#pragma once
// Keeps a node's BoardMemory in step with PostgreSQL, the record: loads everything from
// one scan at start, then reads the changes after its watermark in batches, woken by
// LISTEN/NOTIFY ("fb_changes") or at the latest every 100 ms. A missed notification, a
// slow node or a lost connection only delays a change: the watermark says what has been
// read, and reading resumes from it (see PostgresSchema.h for why nothing below it can
// turn up later).
//
// It also carries the cluster's budget messages ("fb_budgets") both ways, and measures
// its freshness: how long ago the memory was last known to hold the whole record, and how
// long other nodes' raises took from their commit to this node's memory.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server/BoardMemory.h"
#include "server/RefusalLog.h"

namespace fb::service {

class ChangeFollower {
public:
    struct Options {
        std::string conninfo;
        std::size_t batch = 5000;                       // rows per table and read
        std::chrono::milliseconds poll{100};           // read at least this often
        std::chrono::milliseconds budgetPeriod{100};
        std::function<std::vector<std::string>()> outgoing;  // budget messages to send
        std::function<void(std::string_view)> incoming;      // budget messages received
        LogSink log;
    };

    struct Freshness {
        bool loaded = false;
        bool caughtUp = false;      // the record was read to its end at least once
        bool reachable = true;
        double behindMs = 0;        // since the memory last held the whole record
        std::uint64_t watermark = 0;
        std::int64_t samples = 0;   // other nodes' raises seen in the last 10 s
        double visibleP50Ms = 0, visibleP99Ms = 0, visibleMaxMs = 0;
        double loadSeconds = 0;
    };

    ChangeFollower(BoardMemory& memory, Options options);
    ~ChangeFollower();

    // Starts the thread: scan, catch up, follow.
    void Start();
    // Whether the memory has held the whole record once, waiting up to `timeout` for it.
    bool WaitUntilCaughtUp(std::chrono::milliseconds timeout);
    bool CaughtUp() const { return caughtUp_.load(); }
    // Whether PostgreSQL answered last time anyone asked (the writer reports its failures).
    bool Reachable() const { return reachable_.load(); }
    void SetReachable(bool reachable) { reachable_ = reachable; }
    // Wakes the follower to read now.
    void Wake();
    Freshness Measure() const;

private:
    struct Listening;
    void Run();
    void Load();
    // One read after the watermark; true once it reached the end of the record.
    bool ReadOnce(Listening& l);
    void Log(const std::string& line) const;

    BoardMemory& memory_;
    Options options_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> loaded_{false};
    std::atomic<bool> caughtUp_{false};
    std::atomic<bool> reachable_{true};
    std::atomic<bool> wake_{false};
    std::atomic<std::uint64_t> watermark_{0};
    std::atomic<std::int64_t> lastCompleteNs_{0};  // steady clock
    std::atomic<double> loadSeconds_{0};

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    struct Seen {
        std::chrono::steady_clock::time_point at;
        float visibleMs;
    };
    std::vector<Seen> seen_;  // a ring of the latest samples
    std::size_t nextSeen_ = 0;

    std::thread thread_;
};

}  // namespace fb::service
