/*
 * Adds four component types to the global type registry; Add takes the class itself, so each
 * type's header is included here.
 */
#include "game/objects/LevelObjectsModule.h"

#include "game/objects/AnimationEvents.h"
#include "game/objects/BatSmashManager.h"
#include "game/objects/EndlessManager.h"
#include "game/objects/PickUpObject.h"

namespace game {

void RegisterLevelObjectTypes() {
    fb::TypeRegistry& r = fb::TypeRegistry::Global();
    r.Add<PickUpObject>();
    r.Add<AnimationEvents>();
    r.Add<BatSmashManager>();
    r.Add<EndlessManager>();
}

}  // namespace game
