/*
 * Keeps one live player of each kind. The first to be created takes the instance slot and survives
 * scene changes; a later one hands over to it and is destroyed.
 */
#include "game/audio/LastingPlayer.h"

#include "game/audio/GlobalMusic.h"
#include "game/audio/GlobalSound.h"
#include "platform/core/Engine.h"

namespace game {

template <class Player>
fb::Ref<fb::AudioSource> LastingPlayer<Player>::InstanceSource() {
    Player* live = Instance();
    return live ? live->Object().template GetRef<fb::AudioSource>() : fb::Ref<fb::AudioSource>();
}

template <class Player>
void LastingPlayer<Player>::OnCreate() {
    Player* live = Instance();
    if (live && live != this) {
        HandOverTo(*live);
        GetEngine().Destroy(&Object());
        return;
    }
    instance = Self<Player>();
    GetEngine().WindowChanged.Add(Lifetime(), [this](fb::Engine&, const fb::WindowStatusArgs& args) {
        _silence.Follow(Source(), args.now.minimised);
    });
    OnBecameLive();
    GetEngine().SurviveSceneChanges(&Object());
}

// Others may set the volume while the window is minimised (a scene's hand-over): held at 0 all the same.
template <class Player>
void LastingPlayer<Player>::OnAfterUpdate() {
    // A player that is on its way out must not touch its source's volume.
    if (instance.get() == this) _silence.Follow(Source(), MinimisedSilence::Minimised());
}

// The template bodies are in this file, so each kind of player must be instantiated here to link.
template class LastingPlayer<GlobalMusic>;
template class LastingPlayer<GlobalSound>;

}  // namespace game
