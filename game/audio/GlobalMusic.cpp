#include "game/audio/GlobalMusic.h"

#include "game/globals/GameGlobals.h"

namespace game {

const fb::TypeInfo& GlobalMusic::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<GlobalMusic>("GlobalMusic");
    return type;
}

void GlobalMusic::HandOverTo(GlobalMusic& live) {
    fb::AudioSource* own = Source();
    fb::AudioSource* playing = live.Source();
    // Same clip: the music runs on untouched. An object without a source brings no music to switch to.
    if (own && playing && playing->clip != own->clip) {
        playing->clip = own->clip;
        playing->volume = GameGlobals::GameSettings.MusicVolume / 100.0f;
        playing->Play();
    }
}

void GlobalMusic::OnBecameLive() {
    if (fb::AudioSource* own = Source()) own->Play();
}

}  // namespace game
