#pragma once
// The two ways the game plays an effect, both at the saved effects volume. Either
// does nothing when the source or the clip is missing, so an empty sound field
// simply means no sound.

#include "platform/audio/AudioSource.h"

namespace game {

class GlobalSoundPlayer {
public:
    GlobalSoundPlayer() = delete;

    // Once, over whatever `source` plays, at its volume × SFXVolume / 100 (read now).
    // The source's clip and loop flag stay as they are.
    // The saved effects volume as the audio system takes it (0..1); 0 while the window is minimised.
    static float EffectsVolume();

    static void PlaySound(fb::AudioSource* source, const fb::ClipRef& clip);
    static void PlaySound(const fb::Ref<fb::AudioSource>& source, const fb::ClipRef& clip) {
        PlaySound(source.get(), clip);
    }

    // Makes `clip` the source's looping clip at SFXVolume / 100 and starts it from the
    // beginning. The caller stops it.
    static void PlayLoopSound(fb::AudioSource* source, const fb::ClipRef& clip);
    static void PlayLoopSound(const fb::Ref<fb::AudioSource>& source, const fb::ClipRef& clip) {
        PlayLoopSound(source.get(), clip);
    }
};

}  // namespace game
