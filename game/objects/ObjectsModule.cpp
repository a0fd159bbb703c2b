/*
 * Adds eight component types to the global type registry, one Add call per class; a further type
 * needs both its header and its own call here.
 */
#include "game/objects/ObjectsModule.h"

#include "game/objects/Breakable.h"
#include "game/objects/Dangerous.h"
#include "game/objects/DoorTrigger.h"
#include "game/objects/LightningWall.h"
#include "game/objects/Monster.h"
#include "game/objects/Portal.h"
#include "game/objects/Rotation2D.h"
#include "game/objects/TeleportPoint.h"

namespace game {

void RegisterObjectTypes() {
    fb::TypeRegistry& r = fb::TypeRegistry::Global();
    r.Add<Dangerous>();
    r.Add<Breakable>();
    r.Add<Monster>();
    r.Add<Portal>();
    r.Add<LightningWall>();
    r.Add<DoorTrigger>();
    r.Add<TeleportPoint>();
    r.Add<Rotation2D>();
}

}  // namespace game
