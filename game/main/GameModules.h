#pragma once
// Every component type and engine system the game uses, in one list, so the
// game, its benchmarks and its tests set the engine up the same way.

#include "platform/audio/AudioSystem.h"

namespace fb {
class Engine;
}

namespace game {

// Registers the component types of every platform and game folder.
void RegisterGameTypes();

// Installs physics, UI, gestures, audio (its record as the dump's "audio" section)
// and the level's score-request dump. Rendering is installed by the window or on demand.
void InstallGameSystems(fb::Engine& engine, fb::AudioBackendKind audio);

// The systems an engine needs to load a scene and look at it (physics, UI, gestures), for one
// that never plays a frame (the editor's checks): no sound, whose clips take most of a load.
void InstallSystemsForLooking(fb::Engine& engine);

}  // namespace game
