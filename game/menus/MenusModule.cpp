#include "game/menus/MenusModule.h"

#include "game/menus/BackButton.h"
#include "game/menus/EarnButton.h"

namespace game {

void RegisterMenuTypes() {
    fb::TypeRegistry& r = fb::TypeRegistry::Global();
    r.Add<BackButton>();
    r.Add<EarnButton>();
}

}  // namespace game
