#include "game/menus/MenusModule.h"

#include "game/menus/BackButton.h"

namespace game {

void RegisterMenuTypes() {
    fb::TypeRegistry& r = fb::TypeRegistry::Global();
    r.Add<BackButton>();
}

}  // namespace game
