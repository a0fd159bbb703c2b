#pragma once
// What the music and effects players share: the first one created stays for good
// (it outlives scene changes) and sounds through its object's audio source; a later
// one, brought by another scene, hands over what it carries and removes itself.
// While the window is minimised the live player's source is held at 0.
// `Player` is the derived class (GlobalMusic, GlobalSound): each kind has its own live one.

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "game/audio/MinimisedSilence.h"

namespace game {

template <class Player>
class LastingPlayer : public fb::Component {
public:
    // The live player, or nullptr before the first one exists.
    static Player* Instance() { return instance.get(); }
    // Its audio source; empty when there is no live player.
    static fb::Ref<fb::AudioSource> InstanceSource();

    // The audio source on this object (nullptr if the object carries none).
    fb::AudioSource* Source() const { return GetComponent<fb::AudioSource>(); }

protected:
    // A later player, about to remove itself, hands over to the live one.
    virtual void HandOverTo(Player&) {}
    // Called once, when this one has become the live player.
    virtual void OnBecameLive() {}

    void OnCreate() final;
    void OnAfterUpdate() final;

private:
    MinimisedSilence _silence;  // at 0 while the window is minimised
    // Owned by the engine; reads empty once that object is gone (or its engine).
    static inline fb::Ref<Player> instance;
};

}  // namespace game
