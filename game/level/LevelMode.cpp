#include "game/level/LevelMode.h"

#include "game/level/ArenaMode.h"
#include "game/level/EndlessMode.h"
#include "game/level/MainManager.h"
#include "game/level/NumberedLevelMode.h"

namespace game {

LevelMode& AddLevelMode(MainManager& manager) {
    fb::GameObject& object = manager.Object();
    if (manager.IsBatSmash) {
        auto* arena = object.AddComponent<ArenaMode>();
        arena->Tune(manager.ArenaCameraSize, manager.ArenaStateDurationIncrease);
        return *arena;
    }
    if (manager.IsEndless) return *object.AddComponent<EndlessMode>();
    // The scene's own, when it sets the level's par there, or brings a mode of its own.
    auto* level = object.GetComponent<NumberedLevelMode>();
    if (!level) {
        if (LevelMode* own = object.GetComponent<LevelMode>()) return *own;
        level = object.AddComponent<NumberedLevelMode>();
    }
    level->SetLevel(manager.LevelNumber);
    return *level;
}

}  // namespace game
