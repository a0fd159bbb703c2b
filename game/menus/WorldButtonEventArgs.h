#pragma once
// What a world button reports when it is pressed: its type, and whatever the button adds
// (a level tile puts its level's LevelInfo in AdditionalInfo; other buttons leave it empty).

#include <any>

#include "game/globals/GameGlobals.h"
#include "platform/core/Event.h"

namespace game {

struct WorldButtonEventArgs : fb::EventArgs {
    GameGlobals::WorldButtonTypes ButtonType = GameGlobals::WorldButtonTypes::Undefined;
    std::any AdditionalInfo;
};

}  // namespace game
