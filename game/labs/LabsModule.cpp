/*
 * Adds the ball lab's component type to the global type registry.
 */
#include "game/labs/LabsModule.h"

#include "game/labs/BallLabManager.h"

namespace game {

void RegisterLabTypes() { fb::TypeRegistry::Global().Add<BallLabManager>(); }

}  // namespace game
