#pragma once
// What a power-up menu button reports when it is pressed: which purchase it stands for.

#include <any>

#include "game/globals/GameGlobals.h"
#include "platform/core/Event.h"

namespace game {

struct SlideMenuPanelButtonEventArgs : fb::EventArgs {
    GameGlobals::SlideMenuPanelButtonTypes ButtonType = GameGlobals::SlideMenuPanelButtonTypes::Undefined;
    std::any AdditionalInfo;  // left empty
};

}  // namespace game
