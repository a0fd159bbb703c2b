#include "game/objects/BatSmashManager.h"

namespace game {

const fb::TypeInfo& BatSmashManager::StaticType() {
    static const fb::TypeInfo type =
        fb::TypeInfo::Define<BatSmashManager>("BatSmashManager")
            .Enum("Difficulty", &BatSmashManager::Difficulty, "BatSmashDifficulty",
                  {{"Easy", 0}, {"Medium", 1}, {"Hard", 2}})
            .Field("Duration", &BatSmashManager::Duration);
    return type;
}

}  // namespace game
