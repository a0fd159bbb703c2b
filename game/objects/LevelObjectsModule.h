#pragma once
// Registers the level-play objects of game/objects (pick-ups, effect removal, the
// arena's settings) with the scene loader.

namespace game {
void RegisterLevelObjectTypes();
}
