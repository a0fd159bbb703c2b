#pragma once
// The effects player that outlives scene changes. Its object's audio source is the
// shared source every one-shot effect plays on; `ErrorSound` is the refusal sound.
// The first one created stays for good; later ones remove themselves.

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "game/audio/MinimisedSilence.h"

namespace game {

class GlobalSound : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    fb::ClipRef ErrorSound;

    // The live effects player, or nullptr before the first one exists.
    static GlobalSound* Instance() { return instance.get(); }
    // Its audio source, the shared one-shot source; empty when there is no live player.
    static fb::Ref<fb::AudioSource> InstanceSource();

    fb::AudioSource* Source() const { return GetComponent<fb::AudioSource>(); }

protected:
    void OnCreate() override;
    void OnAfterUpdate() override;

private:
    MinimisedSilence _silence;  // at 0 while the window is minimised
    // Owned by the engine; reads empty once that object is gone (or its engine).
    static inline fb::Ref<GlobalSound> instance;
};

}  // namespace game
