#pragma once
// The player record: currency, name, totals and bests, as kept in the player file.

#include <string>

#include "game/globals/RecordFields.h"

namespace game {

struct PlayerInfo {
    int MaxLives = 3;  // kept in the file only
    int MainCurrency = 0;
    float Distance = 0;  // total of all successful endless runs, world units
    int Checkpoint = 1;  // endless progress: sections of the endless course
    std::string PlayerName;
    bool ShowHand = true;
    int Smash = 0;  // bats smashed over all completed arena runs
    int EasySmash = 0;
    int MediumSmash = 0;
    int HardSmash = 0;

    bool operator==(const PlayerInfo&) const = default;
};

template <>
struct RecordTraits<PlayerInfo> {
    static constexpr std::string_view ElementName = "PlayerInfo";
    static constexpr auto Fields = std::make_tuple(
        Field("MaxLives", &PlayerInfo::MaxLives),
        Field("MainCurrency", &PlayerInfo::MainCurrency),
        Field("Distance", &PlayerInfo::Distance),
        Field("Checkpoint", &PlayerInfo::Checkpoint),
        Field("PlayerName", &PlayerInfo::PlayerName),
        Field("ShowHand", &PlayerInfo::ShowHand),
        Field("Smash", &PlayerInfo::Smash),
        Field("EasySmash", &PlayerInfo::EasySmash),
        Field("MediumSmash", &PlayerInfo::MediumSmash),
        Field("HardSmash", &PlayerInfo::HardSmash));
};

}  // namespace game
