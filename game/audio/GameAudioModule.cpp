/*
 * Adds the game's sound components to the global type registry, after the engine's own audio types
 * have been registered.
 */
#include "game/audio/GameAudioModule.h"

#include "game/audio/AmbientSoundSource.h"
#include "game/audio/GlobalMusic.h"
#include "game/audio/GlobalSound.h"
#include "platform/audio/AudioModule.h"

namespace game {
void RegisterGameAudioTypes() {
    fb::RegisterAudioTypes();
    fb::TypeRegistry::Global().Add<GlobalMusic>();
    fb::TypeRegistry::Global().Add<GlobalSound>();
    fb::TypeRegistry::Global().Add<AmbientSoundSource>();
}
}  // namespace game
