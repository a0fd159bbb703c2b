/*
 * Holds a source at volume 0 while minimised and gives its volume back once on restore.
 */
#include "game/audio/MinimisedSilence.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"

namespace game {

bool MinimisedSilence::Minimised() {
    return fb::Engine::HasCurrent() && fb::Engine::Current().CurrentWindowStatus().minimised;
}

void MinimisedSilence::Follow(fb::AudioSource* source, bool minimised) {
    if (!source) return;
    if (minimised) {
        // When already holding, a 0 is our own; 0.6 set by others meanwhile replaces kept_.
        if (!holding_ || source->volume != 0) kept_ = source->volume;
        holding_ = true;
        source->volume = 0;
    } else if (holding_) {
        holding_ = false;
        source->volume = kept_;
    }
}

}  // namespace game
