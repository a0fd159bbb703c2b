#pragma once
// Where a run's result becomes permanent: the records are changed and saved here and
// nowhere else, so the "new best" rules live in one place. The end-of-run panel only
// shows what was booked; the caller raises the score service's flag when a posted
// total changed (the flags live above this folder).
//
// Also the arena's difficulty table (name, scene, best), used by every part that needs
// one of them.

#include <string>

#include "game/globals/GameGlobals.h"

namespace game {


struct ArenaDifficultyRow {
    GameGlobals::BatSmashDifficulty difficulty;
    const char* name;   // "Easy", shown in texts
    const char* scene;  // the arena's scene, for "Play Again"
    int PlayerInfo::*best;
};

// The row of `difficulty`, or null for a value outside the three.
const ArenaDifficultyRow* FindArenaDifficulty(GameGlobals::BatSmashDifficulty difficulty);

namespace RunBooking {

// A best below 1 is none; an equal count is no new best.
bool IsNewLevelBest(int best, int jumps);
// Whether numbered level `levelNumber` has a record to compare with and store into.
bool HasLevelRecord(int levelNumber);
// The record's best of numbered level `levelNumber`, 0 without a record.
int LevelBest(int levelNumber);
// A completion stores the best, the stars it has earned on a level of `par` (below 1: none) and
// unlocks the next level, saving the level list; the player record is saved either way (it
// carries the currency of the run).
void BookLevel(int levelNumber, bool completed, int jumps, int par);

// The run's best of `row` (0 without a row); a count above it is a new best.
int ArenaBest(const ArenaDifficultyRow* row);
// A completion adds `smashed` to the total and keeps a new best of the difficulty (none
// without a row); saves the player record. True when the posted total changed.
bool BookArena(const ArenaDifficultyRow* row, bool completed, int smashed);

// A completion adds the distance and one checkpoint; saves the player record; the run's
// distance starts again from 0. True when the posted total changed.
bool BookEndless(bool completed);

}  // namespace RunBooking
}  // namespace game
