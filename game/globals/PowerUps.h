#pragma once
// The purchases of the in-level power-up menu, one row each: what its menu button
// stores, its price, the ball state it gives, the button's object name and the ball's
// look in that state. The menu's prices, the level manager's purchases, the ball's
// effects and sounds, the state dump and the solver all read this table, and nothing
// else lists the power-ups. A new one is its number and price in GameGlobals, its state
// in BallStateTypes (with what that state does to hazards and breakables, game/objects),
// a row here, its button on the canvas (a PowerUpButton in
// content/templates/MainCanvas.json) and its effect on the ball (content/templates/Ball.json).

#include <optional>
#include <string>

#include "game/globals/BallStateTypes.h"
#include "game/globals/GameGlobals.h"
#include "platform/core/TypeInfo.h"

namespace game {

struct PowerUp {
    GameGlobals::SlideMenuPanelButtonTypes type;  // scene files store its number
    const char* name;       // the type's name in scene files ("Fireball")
    int price;
    const char* priceName;  // the price's name in the state dump
    std::optional<BallStateTypes> state;  // the state it gives the ball; none: a checkpoint
    const char* button;     // the menu button's object name, as replays click it
    const char* effect;     // the ball's child shown in that state
    const char* loopSound;  // the ball's clip field looped while in that state; "" none
    const char* shootSound; // the ball's clip field a launch plays in that state; "" ShootSound
};

using PowerUpType = GameGlobals::SlideMenuPanelButtonTypes;

// In the menu's order (the enumeration's numbers); the prices' own order differs.
inline constexpr PowerUp kPowerUps[] = {
    {PowerUpType::Fireball, "Fireball", GameGlobals::FireBallCost, "FireBallCost", BallStateTypes::Fire,
     "FireballButton", "Fireball", "FireSound", "FireShootSound"},
    {PowerUpType::SpikeBall, "SpikeBall", GameGlobals::SpikeBallCost, "SpikeBallCost", BallStateTypes::Spike,
     "SpikeBallButton", "Spikeball", "", ""},
    {PowerUpType::ElectricBall, "ElectricBall", GameGlobals::ElectricBallCost, "ElectricBallCost",
     BallStateTypes::Electric, "ElectricBallButton", "Electricball", "ElectricSound", ""},
    {PowerUpType::CheckPoint, "CheckPoint", GameGlobals::CheckPointCost, "CheckPointCost", std::nullopt,
     "CheckPointButton", "", "", ""},
};

// The row of a menu button's type; null for Undefined and any number outside the table.
constexpr const PowerUp* FindPowerUp(PowerUpType type) {
    for (const PowerUp& p : kPowerUps) {
        if (p.type == type) return &p;
    }
    return nullptr;
}

// The row whose purchase gives `state`; null for the resting states it has none for.
constexpr const PowerUp* PowerUpGiving(BallStateTypes state) {
    for (const PowerUp& p : kPowerUps) {
        if (p.state == state) return &p;
    }
    return nullptr;
}

// The names a scene file may give a menu button's type: "Undefined" and every row's.
inline fb::EnumNames PowerUpTypeNames() {
    fb::EnumNames names{{"Undefined", static_cast<int>(PowerUpType::Undefined)}};
    for (const PowerUp& p : kPowerUps) names.emplace_back(p.name, static_cast<int>(p.type));
    return names;
}

}  // namespace game
