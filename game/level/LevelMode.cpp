/*
 * Builds the mode object, which the caller then owns; a manager with neither flag set gets the
 * numbered level, even when LevelNumber is 0.
 */
#include "game/level/LevelMode.h"

#include "game/level/ArenaMode.h"
#include "game/level/EndlessMode.h"
#include "game/level/MainManager.h"
#include "game/level/NumberedLevelMode.h"

namespace game {

std::unique_ptr<LevelMode> MakeLevelMode(const MainManager& manager) {
    if (manager.IsBatSmash) return std::make_unique<ArenaMode>();
    if (manager.IsEndless) return std::make_unique<EndlessMode>();
    return std::make_unique<NumberedLevelMode>(manager.LevelNumber);
}

}  // namespace game
