/*
 * Turns a finished run into lasting records: each Book function changes the global records in
 * memory when the run was completed, then saves them. A failed run changes no best or total, yet
 * the player record is still saved. Level records are reached by a checked number, arena bests
 * through a member pointer in the difficulty table, so one function serves the three difficulties.
 */
#include "game/globals/RunBooking.h"

#include <algorithm>

#include "game/globals/LevelStars.h"
#include "game/globals/PlayerInfo.h"
#include "platform/base/Math.h"

namespace game {
namespace {

using Difficulty = GameGlobals::BatSmashDifficulty;

const ArenaDifficultyRow kArenaDifficulties[] = {
    {Difficulty::Easy, "Easy", "BatSmashEasyScene", &PlayerInfo::EasySmash},
    {Difficulty::Medium, "Medium", "BatSmashMediumScene", &PlayerInfo::MediumSmash},
    {Difficulty::Hard, "Hard", "BatSmashHardScene", &PlayerInfo::HardSmash},
};

// Level numbers start at 1 and the list at 0, so level 3 is entry 2. Testing below 1 first keeps a
// negative number from becoming a huge index in the cast. The pointer leads into the global list
// itself, so writes through it are what gets saved.
LevelInfo* LevelRecord(int levelNumber) {
    auto& levels = GameGlobals::Levels;
    if (levelNumber < 1 || static_cast<size_t>(levelNumber) > levels.size()) return nullptr;
    return &levels[static_cast<size_t>(levelNumber) - 1];
}

}  // namespace

const ArenaDifficultyRow* FindArenaDifficulty(Difficulty difficulty) {
    for (const ArenaDifficultyRow& row : kArenaDifficulties) {
        if (row.difficulty == difficulty) return &row;
    }
    return nullptr;
}

namespace RunBooking {

bool IsNewLevelBest(int best, int jumps) { return best < 1 || jumps < best; }

bool HasLevelRecord(int levelNumber) { return LevelRecord(levelNumber) != nullptr; }

int LevelBest(int levelNumber) {
    const LevelInfo* record = LevelRecord(levelNumber);
    return record ? record->BestJumpsCount : 0;
}

void BookLevel(int levelNumber, bool completed, int jumps, int par) {
    // A level without a record (records not loaded, a number past the list) books nothing.
    if (LevelInfo* record = completed ? LevelRecord(levelNumber) : nullptr) {
        // A completion counts at least one jump, so it is never stored as "none".
        const int counted = std::max(1, jumps);
        if (IsNewLevelBest(record->BestJumpsCount, counted)) record->BestJumpsCount = counted;
        // Comes after the best is updated, so the stars are worked out from a record that already
        // includes this run.
        record->Stars = LevelStars::Earned(*record, par);
        // Level MAX_LEVEL unlocks nothing, even if the list is longer; a shorter list gives null
        // here.
        if (LevelInfo* next = levelNumber < GameGlobals::MAX_LEVEL ? LevelRecord(levelNumber + 1) : nullptr) {
            next->IsEnabled = true;
        }
        GameGlobals::SaveLevelInfo();
    }
    GameGlobals::SavePlayerInfo();
}

int ArenaBest(const ArenaDifficultyRow* row) { return row ? GameGlobals::PlayerData.*(row->best) : 0; }

bool BookArena(const ArenaDifficultyRow* row, bool completed, int smashed) {
    PlayerInfo& player = GameGlobals::PlayerData;
    if (completed) {
        if (row && smashed > player.*(row->best)) player.*(row->best) = smashed;
        // The total stops at the limit of int instead of wrapping round.
        player.Smash = fb::SaturatingAdd(player.Smash, smashed);
    }
    GameGlobals::SavePlayerInfo();
    return completed;
}

bool BookEndless(bool completed) {
    PlayerInfo& player = GameGlobals::PlayerData;
    if (completed) {
        player.Distance += GameGlobals::DistanceTemp;
        player.Checkpoint = fb::SaturatingAdd(player.Checkpoint, 1);
    }
    GameGlobals::SavePlayerInfo();
    // Cleared after the add, and after a failed run too, so the next run does not inherit this
    // distance.
    GameGlobals::DistanceTemp = 0;
    return completed;
}

}  // namespace RunBooking
}  // namespace game
