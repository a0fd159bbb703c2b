/*
 * Keeps players in a flat vector indexed by id, with a map for ids outside its range, and finds
 * them by name through a parallel vector of 32-bit hashes. Writers go through At, which makes the
 * slot on first use and does the counting. A name written straight through At's reference gets its
 * key only when IndexNames runs, so a load must end with it; SetName keeps the key current by
 * itself. Nothing here locks, so callers must keep writers apart from readers.
 */
#include "server/PlayerTable.h"

#include <algorithm>

#include "platform/base/NameRule.h"

namespace fb::service {

// The reference holds only until a later call grows the flat slots, since growing may move them.
PlayerTable::Player& PlayerTable::At(std::int64_t playerId) {
    Player* p = nullptr;
    if (playerId >= 0 && playerId < kDenseLimit) {
        const auto index = static_cast<std::size_t>(playerId);
        // Slots between the old end and this id appear too, but stay unknown: Find does not report
        // them and they are not counted. With 1000 slots reserved and used, id 1000 reserves
        // max(1001, 1500) = 1500 and the size becomes 1001.
        if (index >= dense_.size()) {
            // Grows by half when full, but never past what was reserved for a known count.
            if (index >= dense_.capacity()) dense_.reserve(std::max(index + 1, dense_.capacity() + dense_.capacity() / 2));
            dense_.resize(index + 1);
        }
        p = &dense_[index];
    } else {
        p = &spare_[playerId];
    }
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

std::uint32_t PlayerTable::KeyOf(const std::string& searchForm) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : searchForm) h = (h ^ c) * 16777619u;
    return h;
}

void PlayerTable::SetName(std::int64_t playerId, const std::string& name) {
    At(playerId).name = name;
    if (playerId < 0 || playerId >= kDenseLimit) return;
    const auto index = static_cast<std::size_t>(playerId);
    if (index >= keys_.size()) keys_.resize(dense_.size(), KeyOf(""));
    keys_[index] = KeyOf(NameRule::SearchForm(name));
}

void PlayerTable::IndexNames() {
    keys_.resize(dense_.size());
    for (std::size_t i = 0; i < dense_.size(); ++i) keys_[i] = KeyOf(NameRule::SearchForm(dense_[i].name));
}

std::vector<std::int64_t> PlayerTable::FindByName(const std::string& searchForm, std::size_t most) const {
    std::vector<std::int64_t> found;
    if (searchForm.empty() || most == 0) return found;
    const std::uint32_t key = KeyOf(searchForm);
    // keys_ may lag behind dense_ when players came through At alone; only slots present in both
    // are searched.
    const std::size_t indexed = std::min(keys_.size(), dense_.size());
    const auto end = keys_.begin() + static_cast<std::ptrdiff_t>(indexed);
    for (auto it = std::find(keys_.begin(), end, key); it != end && found.size() < most; it = std::find(it + 1, end, key)) {
        // The key only narrows the search: the name itself decides.
        const auto i = static_cast<std::size_t>(it - keys_.begin());
        if (dense_[i].known && NameRule::SearchForm(dense_[i].name) == searchForm) found.push_back(static_cast<std::int64_t>(i));
    }
    // Ids beyond the flat slots come only from damaged files: few, so looked at one by one.
    std::vector<std::int64_t> spare;
    for (const auto& [id, p] : spare_) {
        if (NameRule::SearchForm(p.name) == searchForm) spare.push_back(id);
    }
    // The map has no order of its own; sorting before the cut keeps the lowest of these ids when
    // the limit is reached.
    std::sort(spare.begin(), spare.end());
    for (std::int64_t id : spare) {
        if (found.size() >= most) break;
        found.push_back(id);
    }
    return found;
}

}  // namespace fb::service
