#pragma once
// The Dir Odedo arena: its difficulty and the length of a run, which the level
// manager reads. Filling the arena with bats joins it with the arena's behaviour.

#include "game/globals/GameGlobals.h"
#include "platform/core/Component.h"

namespace game {

class BatSmashManager : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    GameGlobals::BatSmashDifficulty Difficulty = GameGlobals::BatSmashDifficulty::Easy;
    float Duration = 120;  // seconds of game time
};

}  // namespace game
