#pragma once
// The service's storage, behind one small interface: players, their sessions and
// their best values per board. A store is safe to call from many threads at once.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/Boards.h"
#include "server/Tokens.h"

namespace fb::service {

// Storage failed (disk full, damaged file ...). Nothing of the failed change was kept.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

class ScoreStore {
public:
    virtual ~ScoreStore() = default;

    // Finds or makes the player of this device and opens a new session for it.
    // `country` (two upper-case letters, or none) replaces the one stored.
    virtual Authentication AuthenticateDevice(const Digest& deviceHash, const std::optional<std::string>& country,
                                              const Digest& sessionHash) = 0;
    virtual std::optional<std::int64_t> FindSession(const Digest& sessionHash) const = 0;
    virtual void SetDisplayName(std::int64_t playerId, const std::string& name) = 0;
    // Keeps the player's highest value on the board; returns whether this one raised it.
    virtual bool PostValue(BoardId board, std::int64_t playerId, std::int64_t value) = 0;

    virtual std::vector<BoardRow> Slice(BoardId board, std::int64_t offset, std::int64_t count) const = 0;
    virtual std::vector<BoardRow> Last(BoardId board, std::int64_t count) const = 0;
    virtual std::vector<BoardRow> Around(BoardId board, std::int64_t playerId, std::int64_t n) const = 0;
    virtual std::int64_t BoardSize(BoardId board) const = 0;
    virtual std::int64_t PlayerCount() const = 0;
};

}  // namespace fb::service
