#pragma once
// The music player that outlives scene changes. Every scene with music carries
// its own music object (this component and an audio source with that scene's
// clip); the first one created stays and plays, later ones hand their clip over
// (switching only when it is another clip) and remove themselves.

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "game/audio/MinimisedSilence.h"

namespace game {

class GlobalMusic : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    // The live music player, or nullptr before the first one exists.
    static GlobalMusic* Instance() { return instance.get(); }
    // Its audio source; empty when there is no live player.
    static fb::Ref<fb::AudioSource> InstanceSource();

    // The audio source on this object (nullptr if the object carries none).
    fb::AudioSource* Source() const { return GetComponent<fb::AudioSource>(); }

protected:
    void OnCreate() override;
    void OnAfterUpdate() override;

private:
    MinimisedSilence _silence;  // at 0 while the window is minimised
    // Owned by the engine; reads empty once that object is gone (or its engine).
    static inline fb::Ref<GlobalMusic> instance;
};

}  // namespace game
