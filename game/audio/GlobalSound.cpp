/*
 * Keeps one effects player alive across scene changes. The first to be created registers itself in
 * `instance`; a later one destroys its own object and returns before it subscribes to anything.
 * The registered player passes its source through _silence on window changes and after each
 * frame's updates.
 */
#include "game/audio/GlobalSound.h"

#include "platform/core/Engine.h"

namespace game {

const fb::TypeInfo& GlobalSound::StaticType() {
    static const fb::TypeInfo type =
        fb::TypeInfo::Define<GlobalSound>("GlobalSound").Field("ErrorSound", &GlobalSound::ErrorSound);
    return type;
}

fb::Ref<fb::AudioSource> GlobalSound::InstanceSource() {
    GlobalSound* live = Instance();
    return live ? live->Object().GetRef<fb::AudioSource>() : fb::Ref<fb::AudioSource>();
}

void GlobalSound::OnCreate() {
    GlobalSound* live = Instance();
    // The `live != this` test keeps the registered player from destroying itself.
    if (live && live != this) {
        GetEngine().Destroy(&Object());
        return;
    }
    instance = Self<GlobalSound>();
    GetEngine().WindowChanged.Add(Lifetime(), [this](fb::Engine&, const fb::WindowStatusArgs& args) {
        _silence.Follow(Source(), args.now.minimised);
    });
    GetEngine().SurviveSceneChanges(&Object());
}

// Others may set the volume while the window is minimised (a scene's hand-over): held at 0 all the same.
void GlobalSound::OnAfterUpdate() {
    if (instance.get() == this) _silence.Follow(Source(), MinimisedSilence::Minimised());
}

}  // namespace game
