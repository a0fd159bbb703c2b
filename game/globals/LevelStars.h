#pragma once
// The stars of a numbered level, from the fewest jumps it was completed in against its par:
// three at par or better, two at one jump over, one for any other completion (and for any
// completion of a level without a par). The level record's `Stars` keeps the most the level
// has earned, so a stricter par later never takes a star away; a record that never held them
// (written before there were stars: always 1) reads as what its best earns now.

#include "game/globals/LevelInfo.h"

namespace game::LevelStars {

inline constexpr int MAX_STARS = 3;

// The stars of a run of `jumps` (none below 1: not completed) on a level of `par` (below 1: none).
int ForJumps(int jumps, int par);
// What the record has earned on a level of `par`: none before a completion.
int Earned(const LevelInfo& record, int par);
// The most a level of `par` can give.
int MostFor(int par);

}  // namespace game::LevelStars
