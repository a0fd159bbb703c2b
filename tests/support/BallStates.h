#pragma once
// Putting a ball into a state by buying it, and naming states in test messages.

#include "game/ball/Ball.h"

namespace fbtest {

inline void EnterState(game::Ball& ball, game::Ball::BallStateTypes s) {
    using S = game::Ball::BallStateTypes;
    if (s == S::Fire) ball.ActivateStateFireball();
    if (s == S::Spike) ball.ActivateStateSpikeball();
    if (s == S::Electric) ball.ActivateStateElectricball();
}

inline const char* StateName(game::Ball::BallStateTypes s) {
    using S = game::Ball::BallStateTypes;
    switch (s) {
        case S::Normal: return "Normal";
        case S::Fire: return "Fire";
        case S::Spike: return "Spike";
        case S::Electric: return "Electric";
    }
    return "?";
}

}  // namespace fbtest
