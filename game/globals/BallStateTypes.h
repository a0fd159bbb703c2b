#pragma once
// The ball's power-up state. It lives here, below both the ball and the level objects,
// so that hazards, breakables and doors can judge a ball without knowing the ball.
// Saved and loaded as these numbers; the ball also names it `Ball::BallStateTypes`.

#include <cstdint>

namespace game {

enum class BallStateTypes : int32_t { Normal = 0, Fire = 1, Spike = 2, Electric = 3 };

}  // namespace game
