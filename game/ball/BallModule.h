#pragma once
// Registers the component types of game/ball with the scene loader.

namespace game {
void RegisterBallTypes();
}
