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
    if (live && live != this) {
        GetEngine().Destroy(&Object());
        return;
    }
    instance = Self<GlobalSound>();
    GetEngine().SurviveSceneChanges(&Object());
}

}  // namespace game
