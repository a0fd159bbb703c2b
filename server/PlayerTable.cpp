/*
 * Keeps player records by id: ids from 0 to below kDenseLimit sit in a flat vector, others in a
 * hash map. At creates the entry and counts it once, while Find only looks; a slot made merely by
 * growing the vector stays unknown to it.
 */
#include "server/PlayerTable.h"

#include <algorithm>

namespace fb::service {

// A reference into dense_ holds only until a later call grows the vector.
PlayerTable::Player& PlayerTable::At(std::int64_t playerId) {
    Player* p = nullptr;
    if (playerId >= 0 && playerId < kDenseLimit) {
        const auto index = static_cast<std::size_t>(playerId);
        if (index >= dense_.size()) {
            // Grows by half when full, but never past what was reserved for a known count.
            if (index >= dense_.capacity()) dense_.reserve(std::max(index + 1, dense_.capacity() + dense_.capacity() / 2));
            dense_.resize(index + 1);
        }
        p = &dense_[index];
    } else {
        p = &spare_[playerId];
    }
    // Adding id 5 to an empty table makes six slots but counts one player.
    if (!p->known) {
        p->known = true;
        ++count_;
    }
    return *p;
}

const PlayerTable::Player* PlayerTable::Find(std::int64_t playerId) const {
    if (playerId >= 0 && playerId < kDenseLimit) {
        const auto index = static_cast<std::size_t>(playerId);
        if (index < dense_.size() && dense_[index].known) return &dense_[index];
        return nullptr;
    }
    auto it = spare_.find(playerId);
    return it == spare_.end() ? nullptr : &it->second;
}

void PlayerTable::SetCountry(std::int64_t playerId, const std::optional<std::string>& country) {
    Player& p = At(playerId);
    if (country && country->size() == 2) {
        p.country[0] = (*country)[0];
        p.country[1] = (*country)[1];
    } else {
        p.country[0] = p.country[1] = 0;
    }
}

}  // namespace fb::service
