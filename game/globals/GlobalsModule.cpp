/*
 * Registers Loader, a component type, with the global type registry.
 */
#include "game/globals/GlobalsModule.h"

#include "game/globals/Loader.h"

namespace game {
void RegisterGlobalsTypes() { fb::TypeRegistry::Global().Add<Loader>(); }
}  // namespace game
