#pragma once
// The sound settings, as kept in the settings file.

#include "game/globals/RecordFields.h"

namespace game {

struct SettingsInfo {
    int SFXVolume = 100;    // percent
    int MusicVolume = 100;  // percent

    // A separate record with the same volumes; the settings dialog keeps one to undo a cancel.
    SettingsInfo Clone() const;

    bool operator==(const SettingsInfo&) const = default;
};

template <>
struct RecordTraits<SettingsInfo> {
    static constexpr std::string_view ElementName = "SettingsInfo";
    static constexpr auto Fields = std::make_tuple(
        Field("SFXVolume", &SettingsInfo::SFXVolume),
        Field("MusicVolume", &SettingsInfo::MusicVolume));
};

}  // namespace game
