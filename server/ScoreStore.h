#pragma once
// The service's storage, behind one small interface: players, their sessions and
// their best values per board. A store is safe to call from many threads at once.
// Reads answer from memory at once; changes go to the store's writer, which commits
// them in groups and reports each one only once its group is committed.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "server/Boards.h"
#include "server/Tokens.h"

namespace fb::service {

// Storage failed (disk full, damaged file ...). Nothing of the failed change was kept.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The storage cannot answer now (a database or cache unreachable, ranks being rebuilt):
// answered "UNAVAILABLE", the caller may try again shortly.
class StoreUnavailable : public StoreError {
public:
    using StoreError::StoreError;
};

// No room to store the change (a full disk): answered "UNAVAILABLE" too, with a longer
// wait; reads go on.
class StoreFull : public StoreUnavailable {
public:
    using StoreUnavailable::StoreUnavailable;
};

// Milliseconds since the epoch, as the stores keep times.
inline std::int64_t WallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct Authentication {
    std::int64_t playerId = 0;
    bool newPlayer = false;
    std::string displayName;
};

struct BoardRow {
    std::int64_t playerId = 0;
    std::string userName;
    std::optional<std::string> country;
    std::int64_t rank = 0;
    std::int64_t value = 0;
};

// One change for the writer.
struct StoreChange {
    enum class Kind { Authenticate, Rename, Post };
    Kind kind = Kind::Post;
    // Authenticate: finds or makes the player of this device and opens a new session for
    // it; `country` (two upper-case letters, or none) replaces the one stored.
    Digest deviceHash{};
    std::optional<std::string> country;
    Digest sessionHash{};
    // Rename and Post.
    std::int64_t playerId = 0;
    std::string name;
    BoardId board = 0;
    std::int64_t value = 0;
};

struct StoreResult {
    std::exception_ptr error;  // set: nothing of the change was kept
    Authentication authentication;
    bool raised = false;  // Post: the value raised the player's best
};

// How far a node's memory may be behind the record it follows (many nodes only).
struct StoreFreshness {
    bool caughtUp = false;
    double behindMs = 0;           // since the memory last held the whole record
    std::uint64_t watermark = 0;   // the last change read
    std::int64_t samples = 0;      // other nodes' raises seen lately, and how long each
    double visibleP50Ms = 0, visibleP99Ms = 0, visibleMaxMs = 0;  // took from commit to here
};

// How the store is doing, for the health answer.
struct StoreHealth {
    std::string kind;         // "sqlite", ...
    bool writesOk = true;     // false while the last commit failed
    std::string lastError;    // why, without any secret
    std::int64_t players = 0;
    // Engines behind the store and how each is ("ok", "unreachable" ...).
    std::vector<std::pair<std::string, std::string>> parts;
    bool starting = false;  // not serving yet: loading or catching up
    std::optional<StoreFreshness> freshness;
};

// What a store's writer has done since start, for the metrics; read from any thread.
class StoreActivity {
public:
    // Upper bounds of the group size buckets (changes per commit); one more for the rest.
    static constexpr std::array<std::int64_t, 11> kGroupBounds{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};

    // One group done: committed (with those of its changes that failed on their own) or
    // not at all (every change failed).
    void Record(std::size_t changes, bool committed, std::size_t failedChanges);

    struct Totals {
        std::int64_t commits = 0;
        std::int64_t committedChanges = 0;  // the sum of the group sizes
        std::array<std::int64_t, kGroupBounds.size() + 1> groups{};  // commits per size bucket
        std::int64_t failedCommits = 0;
        std::int64_t failedChanges = 0;  // changes answered with a storage error
    };
    Totals Read() const;

private:
    std::atomic<std::int64_t> commits_{0}, committedChanges_{0}, failedCommits_{0}, failedChanges_{0};
    std::array<std::atomic<std::int64_t>, kGroupBounds.size() + 1> groups_{};
};

class ScoreStore {
public:
    using ChangeDone = std::function<void(const StoreResult&)>;

    virtual ~ScoreStore() = default;

    // Queues a change; `done` is called once it is committed or has failed, from the
    // writer's thread (or at once, from the caller's, when the store is stopping).
    virtual void Submit(StoreChange change, ChangeDone done) = 0;

    // The same changes, waiting for their commit. Throw StoreError on failure.
    Authentication AuthenticateDevice(const Digest& deviceHash, const std::optional<std::string>& country,
                                      const Digest& sessionHash);
    void SetDisplayName(std::int64_t playerId, const std::string& name);
    // Keeps the player's highest value on the board; returns whether this one raised it.
    bool PostValue(BoardId board, std::int64_t playerId, std::int64_t value);

    // The player of a live session; none if unknown or idle for too long. Counts as use.
    virtual std::optional<std::int64_t> FindSession(const Digest& sessionHash) const = 0;
    virtual std::vector<BoardRow> Slice(BoardId board, std::int64_t offset, std::int64_t count) const = 0;
    virtual std::vector<BoardRow> Last(BoardId board, std::int64_t count) const = 0;
    virtual std::vector<BoardRow> Around(BoardId board, std::int64_t playerId, std::int64_t n) const = 0;
    virtual std::int64_t BoardSize(BoardId board) const = 0;
    virtual std::int64_t PlayerCount() const = 0;
    // The rows of the players on the board whose name has this search form (NameRule::SearchForm),
    // best first, at most `most`.
    virtual std::vector<BoardRow> FindByName(BoardId board, const std::string& searchForm, std::size_t most) const = 0;
    // When what the board shows last changed in this store's memory (wall-clock ms).
    virtual std::int64_t ChangedAtMs(BoardId board) const = 0;
    virtual StoreHealth Health() const = 0;
    const StoreActivity& Activity() const { return activity_; }
    // Whether the store serves, waiting up to `timeout` for it (at once for most; a node
    // of many once its boards are loaded and caught up).
    virtual bool WaitUntilReady(std::chrono::milliseconds) { return true; }

protected:
    // The writer's count of one group and what became of its changes.
    void RecordGroup(const std::vector<StoreResult>& results, bool committed);

private:
    StoreResult SubmitAndWait(StoreChange change);
    StoreActivity activity_;
};

}  // namespace fb::service
