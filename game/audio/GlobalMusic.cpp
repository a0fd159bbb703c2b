#include "game/audio/GlobalMusic.h"

#include "game/globals/GameGlobals.h"
#include "platform/core/Engine.h"

namespace game {

const fb::TypeInfo& GlobalMusic::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<GlobalMusic>("GlobalMusic");
    return type;
}

fb::Ref<fb::AudioSource> GlobalMusic::InstanceSource() {
    GlobalMusic* live = Instance();
    return live ? live->Object().GetRef<fb::AudioSource>() : fb::Ref<fb::AudioSource>();
}

void GlobalMusic::OnCreate() {
    fb::AudioSource* own = Source();
    GlobalMusic* live = Instance();
    if (live && live != this) {
        fb::AudioSource* playing = live->Source();
        // Same clip: the music runs on untouched. An object without a source brings no music to switch to.
        if (own && playing && playing->clip != own->clip) {
            playing->clip = own->clip;
            playing->volume = GameGlobals::GameSettings.MusicVolume / 100.0f;
            playing->Play();
        }
        GetEngine().Destroy(&Object());
        return;
    }
    instance = Self<GlobalMusic>();
    GetEngine().WindowChanged.Add(Lifetime(), [this](fb::Engine&, const fb::WindowStatusArgs& args) {
        _silence.Follow(Source(), args.now.minimised);
    });
    if (own) own->Play();
    GetEngine().SurviveSceneChanges(&Object());
}

// Others may set the volume while the window is minimised (a scene's hand-over): held at 0 all the same.
void GlobalMusic::OnAfterUpdate() {
    if (instance.get() == this) _silence.Follow(Source(), MinimisedSilence::Minimised());
}

}  // namespace game
