/*
 * Sets an audio source's volume from the flat distance between its object and the main camera.
 * Creation takes hold of the source and start-up finds the camera; after that, each physics step
 * and each window change works the volume out afresh. Both are kept as references and checked at
 * each use, since either may be missing.
 */
#include "game/audio/AmbientSoundSource.h"

#include "game/audio/GlobalSoundPlayer.h"
#include "platform/core/Engine.h"

namespace game {

const fb::TypeInfo& AmbientSoundSource::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<AmbientSoundSource>("AmbientSoundSource")
                                         .Field("MaxDistance", &AmbientSoundSource::MaxDistance)
                                         .Private("_audioSourceLocal", &AmbientSoundSource::_audioSourceLocal)
                                         .Private("_mainCameraObject", &AmbientSoundSource::_mainCameraObject);
    return type;
}

void AmbientSoundSource::OnCreate() {
    _audioSourceLocal = Object().GetRef<fb::AudioSource>();
    // The volume until the first relevel, whatever the distance.
    if (fb::AudioSource* source = _audioSourceLocal.get()) source->volume = GlobalSoundPlayer::EffectsVolume();
    // A paused level takes no steps: minimising and restoring relevel at once.
    GetEngine().WindowChanged.Add(Lifetime(), [this](fb::Engine&, const fb::WindowStatusArgs&) {
        Relevel();
    });
}

void AmbientSoundSource::OnStart() {
    // Looked up once, by name: a camera created later is not picked up.
    fb::GameObject* camera = GetEngine().Find("Main Camera");
    _mainCameraObject = camera ? camera->Self() : fb::Ref<fb::GameObject>();
}

void AmbientSoundSource::OnStep() { Relevel(); }

void AmbientSoundSource::Relevel() {
    fb::AudioSource* source = _audioSourceLocal.get();
    if (!source) return;
    fb::GameObject* camera = _mainCameraObject.get();
    if (!camera) {
        source->volume = 0;  // no camera to be near: silent
        return;
    }
    // With a MaxDistance of 6, a distance of 1.5 gives 0.75 of the effects volume; at 9 the clamp
    // holds it at 0.
    float d = (Object().Position().xy() - camera->Position().xy()).Length();
    // A reach of 0 or less is heard only at the camera's own position.
    float nearness = MaxDistance > 0 ? fb::Clamp01(1.0f - d / MaxDistance) : (d <= 0 ? 1.0f : 0.0f);
    source->volume = nearness * GlobalSoundPlayer::EffectsVolume();
}

}  // namespace game
