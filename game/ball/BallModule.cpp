/*
 * Hands each component type of the ball to the global type registry in one call, so a component
 * type added later needs its own line here.
 */
#include "game/ball/BallModule.h"

#include "game/ball/AimBand.h"
#include "game/ball/Ball.h"
#include "game/ball/FlightTrail.h"
#include "game/ball/KeepUpright.h"
#include "game/ball/ShotGhost.h"
#include "game/ball/SquashOnBounce.h"

namespace game {

void RegisterBallTypes() {
    fb::TypeRegistry& r = fb::TypeRegistry::Global();
    r.Add<Ball>();
    r.Add<KeepUpright>();
    r.Add<SquashOnBounce>();
    r.Add<FlightTrail>();
    r.Add<ShotGhost>();
    r.Add<AimBand>();
}

}  // namespace game
