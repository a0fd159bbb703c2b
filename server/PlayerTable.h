#pragma once
// Every player's display name and country in memory, indexed by player id. Player ids
// are the file's row ids, so they are dense: one flat slot per id, no node per player.
// Beside them, a 32-bit key of each name's search form (4 bytes a player), so that a
// search by name reads 4 MB per 10^6 players rather than every name.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace fb::service {

class PlayerTable {
public:
    struct Player {
        std::string name;
        std::uint64_t seq = 0;     // the change that set name and country last (0: unknown)
        char country[2] = {0, 0};  // none: both zero
        bool known = false;

        std::optional<std::string> Country() const {
            if (country[0] == 0) return std::nullopt;
            return std::string(country, 2);
        }
    };

    // Adds the player if it is not there yet.
    Player& At(std::int64_t playerId);
    const Player* Find(std::int64_t playerId) const;
    void SetCountry(std::int64_t playerId, const std::optional<std::string>& country);
    // Renames, keeping the search keys in step.
    void SetName(std::int64_t playerId, const std::string& name);
    // Makes the search keys of every name set through At() (after a load).
    void IndexNames();
    // The players whose name has this search form (NameRule::SearchForm), in id order, at most `most`.
    std::vector<std::int64_t> FindByName(const std::string& searchForm, std::size_t most) const;
    std::int64_t Count() const { return count_; }
    void Reserve(std::size_t players) { dense_.reserve(players + 1); }

private:
    // Ids beyond this live in the spare map: a damaged file cannot make us allocate
    // for ids that were never given out.
    static constexpr std::int64_t kDenseLimit = std::int64_t{1} << 28;

    static std::uint32_t KeyOf(const std::string& searchForm);

    std::vector<Player> dense_;
    std::vector<std::uint32_t> keys_;  // by id, as dense_; shorter until IndexNames()
    std::unordered_map<std::int64_t, Player> spare_;
    std::int64_t count_ = 0;
};

}  // namespace fb::service
