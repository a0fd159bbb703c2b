/*
 * Plays one-shot and looping effects at the saved effects volume, read anew on each call.
 */
#include "game/audio/GlobalSoundPlayer.h"

#include "game/audio/MinimisedSilence.h"
#include "game/globals/GameGlobals.h"

namespace game {

float GlobalSoundPlayer::EffectsVolume() {
    // SFXVolume 80 gives 0.8; while minimised the result is 0 whatever the setting.
    return MinimisedSilence::Minimised() ? 0.0f : GameGlobals::GameSettings.SFXVolume / 100.0f;
}

void GlobalSoundPlayer::PlaySound(fb::AudioSource* source, const fb::ClipRef& clip) {
    if (!source || clip.empty()) return;
    source->PlayOneShot(clip, EffectsVolume());
}

void GlobalSoundPlayer::PlayLoopSound(fb::AudioSource* source, const fb::ClipRef& clip) {
    if (!source || clip.empty()) return;
    source->loop = true;
    source->clip = clip;
    source->volume = EffectsVolume();
    // Started last, with loop, clip and volume already set.
    source->Play();
}

}  // namespace game
