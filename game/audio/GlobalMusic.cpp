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
        fb::ClipRef clip = own ? own->clip : fb::ClipRef{};
        // Same clip: the music runs on untouched.
        if (playing && playing->clip != clip) {
            playing->clip = clip;
            playing->volume = GameGlobals::GameSettings.MusicVolume / 100.0f;
            playing->Play();
        }
        GetEngine().Destroy(&Object());
        return;
    }
    instance = Self<GlobalMusic>();
    if (own) own->Play();
    GetEngine().SurviveSceneChanges(&Object());
}

}  // namespace game
