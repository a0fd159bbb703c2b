/*
 * Rates a best jump count against a par, with the stored stars as a floor.
 */
#include "game/globals/LevelStars.h"

#include <algorithm>

namespace game::LevelStars {

int ForJumps(int jumps, int par) {
    if (jumps < 1) return 0;
    if (par < 1) return 1;
    if (jumps <= par) return 3;
    // With par 5, 6 jumps give 2 stars and 7 give 1.
    return jumps == par + 1 ? 2 : 1;
}

int Earned(const LevelInfo& record, int par) {
    if (record.BestJumpsCount < 1) return 0;
    return std::clamp(std::max(record.Stars, ForJumps(record.BestJumpsCount, par)), 1, MAX_STARS);
}

int MostFor(int par) { return par < 1 ? 1 : MAX_STARS; }

}  // namespace game::LevelStars
