#include "game/menus/MuteKey.h"

#include "game/audio/GlobalMusic.h"
#include "game/globals/FrameKeys.h"
#include "game/globals/GameGlobals.h"
#include "game/menus/Toast.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/ui/UiSystem.h"

namespace game {
namespace {

// The volumes before the last mute, for this run of the game (the effects player and so
// this component may be replaced, the volumes must not go with it).
struct Kept {
    bool valid = false;
    int music = 100;
    int effects = 100;
};
Kept kept;

void ApplyMusicVolume() {
    if (fb::AudioSource* music = GlobalMusic::InstanceSource().get()) {
        music->volume = static_cast<float>(GameGlobals::GameSettings.MusicVolume) / 100.0f;
    }
}

}  // namespace

const fb::TypeInfo& MuteKey::StaticType() {
    static const fb::TypeInfo type =
        fb::TypeInfo::Define<MuteKey>("MuteKey").Field("ToastTemplate", &MuteKey::ToastTemplate);
    return type;
}

bool MuteKey::Toggle() {
    SettingsInfo& settings = GameGlobals::GameSettings;
    const bool muted = settings.MusicVolume == 0 && settings.SFXVolume == 0;
    if (muted) {
        settings.MusicVolume = kept.valid ? kept.music : 100;
        settings.SFXVolume = kept.valid ? kept.effects : 100;
        if (settings.MusicVolume == 0 && settings.SFXVolume == 0) settings.MusicVolume = settings.SFXVolume = 100;
        kept.valid = false;
    } else {
        kept = {true, settings.MusicVolume, settings.SFXVolume};
        settings.MusicVolume = 0;
        settings.SFXVolume = 0;
    }
    GameGlobals::SaveSettingsInfo();  // a failed save is logged there; the sound follows all the same
    ApplyMusicVolume();
    return !muted;
}

void MuteKey::OnUpdate() {
    fb::Engine& engine = GetEngine();
    // The letter belongs to the name being typed.
    if (const fb::UiSystem* ui = engine.GetSystem<fb::UiSystem>(); ui && ui->Focused()) return;
    if (!TakeKey(engine, "m")) return;
    const bool muted = Toggle();
    Toast::Show(engine, ToastTemplate, muted ? MUTED_TEXT : UNMUTED_TEXT);
}

}  // namespace game
