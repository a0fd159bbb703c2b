/*
 * Turns calls and lifecycle events on a component into requests to the engine's AudioSystem, which
 * holds the voices; the component keeps only its settings and whether it has started. The system
 * is looked up at each call, so a source works with none installed and stays silent.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"

namespace fb {

const TypeInfo& AudioSource::StaticType() {
    static const TypeInfo type = TypeInfo::Define<AudioSource>("AudioSource")
                                     .Field("clip", &AudioSource::clip)
                                     .Field("volume", &AudioSource::volume)
                                     .Field("loop", &AudioSource::loop)
                                     .Field("playOnStart", &AudioSource::playOnStart)
                                     .Private("_started", &AudioSource::_started)
                                     .Op("Play", &AudioSource::Play)
                                     .Op("Stop", &AudioSource::Stop);
    return type;
}

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) return;
    if (auto* audio = GetEngine().GetSystem<AudioSystem>()) audio->Play(*this);
}

void AudioSource::PlayOneShot(const ClipRef& oneShot, float volumeScale) {
    if (!IsActiveAndEnabled()) return;
    if (auto* audio = GetEngine().GetSystem<AudioSystem>()) audio->PlayOneShot(*this, oneShot, volumeScale);
}

// No active check here, unlike Play: OnDisabled ends the sounds through this call and must not be
// turned away.
void AudioSource::Stop() {
    if (auto* audio = GetEngine().GetSystem<AudioSystem>()) audio->Stop(*this);
}

bool AudioSource::IsPlaying() const {
    auto* audio = GetEngine().GetSystem<AudioSystem>();
    return audio && audio->IsPlaying(*this);
}

void AudioSource::OnStart() {
    _started = true;
    if (playOnStart && !IsPlaying()) Play();
}

void AudioSource::OnEnabled() {
    // Does nothing until OnStart has run, which leaves the first play to OnStart. The IsPlaying
    // test keeps a sound already begun from being restarted.
    if (_started && playOnStart && !IsPlaying()) Play();
}

void AudioSource::OnDisabled() { Stop(); }

void AudioSource::OnDestroyed() {
    if (auto* audio = GetEngine().GetSystem<AudioSystem>()) audio->SourceGone(*this);
}

}  // namespace fb
