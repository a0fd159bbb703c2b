#pragma once
// A difficulty tile of the arena menu: a world button that carries its difficulty.

#include "game/menus/MainMenuButton.h"

namespace game {

class BatSmashButton : public MainMenuButton {
public:
    static const fb::TypeInfo& StaticType();

    GameGlobals::BatSmashDifficulty Difficulty = GameGlobals::BatSmashDifficulty::Easy;
};

}  // namespace game
