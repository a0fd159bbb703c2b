#pragma once
// Registers the component types of game/menus with the scene loader.

namespace game {
void RegisterMenuTypes();
}
