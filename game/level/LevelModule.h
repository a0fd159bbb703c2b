#pragma once
// Registers the component types of game/level with the scene loader, and adds the
// score service's request flags to the engine's state dump.

namespace fb {
class Engine;
}

namespace game {
void RegisterLevelTypes();
// The dump section "scoreRequests": the four request flags, raised or not.
void InstallLevel(fb::Engine& engine);
}  // namespace game
