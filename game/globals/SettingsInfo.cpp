/*
 * Clones the settings field by field, so a new field needs its own line here.
 */
#include "game/globals/SettingsInfo.h"

namespace game {

SettingsInfo SettingsInfo::Clone() const {
    SettingsInfo copy;
    copy.SFXVolume = SFXVolume;
    copy.MusicVolume = MusicVolume;
    return copy;
}

}  // namespace game
