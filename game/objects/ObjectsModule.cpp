#include "game/objects/ObjectsModule.h"

#include "game/objects/Breakable.h"
#include "game/objects/Dangerous.h"
#include "game/objects/Monster.h"
#include "game/objects/Portal.h"

namespace game {

void RegisterObjectTypes() {
    fb::TypeRegistry& r = fb::TypeRegistry::Global();
    r.Add<Dangerous>();
    r.Add<Breakable>();
    r.Add<Monster>();
    r.Add<Portal>();
}

}  // namespace game
