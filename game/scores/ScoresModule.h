#pragma once
// Registers the component types of game/scores with the scene loader.

namespace game {
void RegisterScoreTypes();
}
