#pragma once
// The ball as the level objects see it: what doors and teleport points read and change
// on a ball touching them (pick-ups only look for it). The ball implements it; the
// objects find it on the other collider's own object, so they never name the ball.

#include "game/globals/BallStateTypes.h"

namespace game {

class PlayerBall {
public:
    virtual BallStateTypes BallState() const = 0;
    // Shows or hides the flames, only while the ball is in the Fire state.
    virtual void SetActiveFireballEffect(bool active) = 0;

protected:
    PlayerBall() = default;
    PlayerBall(const PlayerBall&) = default;
    PlayerBall& operator=(const PlayerBall&) = default;
    ~PlayerBall() = default;
};

}  // namespace game
