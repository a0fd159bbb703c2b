#pragma once
// Registers the component types of game/objects with the scene loader.

namespace game {
void RegisterObjectTypes();
}
