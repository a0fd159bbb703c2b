#include "game/ball/BallModule.h"

#include "game/ball/Ball.h"

namespace game {

void RegisterBallTypes() {
    fb::TypeRegistry& r = fb::TypeRegistry::Global();
    r.Add<Ball>();
}

}  // namespace game
