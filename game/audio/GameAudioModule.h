#pragma once
// Registers the component types of game/audio (GlobalMusic, GlobalSound,
// AmbientSoundSource) together with the engine's audio types they build on.

namespace game {
void RegisterGameAudioTypes();
}
