#pragma once
// A sound that fades with its distance from the camera: full effects volume at
// the camera's (x, y), silent at MaxDistance and beyond, linear between; depth
// never counts. It only sets the volume of the audio source on its object, whose
// own settings (play at start-up, loop) decide whether it plays. Silent while the window is
// minimised (GlobalSoundPlayer::EffectsVolume).

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"

namespace game {

class AmbientSoundSource : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    float MaxDistance = 6.0f;  // world units

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnStep() override;

private:
    void Relevel();
    fb::Ref<fb::AudioSource> _audioSourceLocal;
    fb::Ref<fb::GameObject> _mainCameraObject;
};

}  // namespace game
