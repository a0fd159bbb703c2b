/*
 * Answers a ball's touch with a HazardHit and changes nothing itself, leaving the kill and the
 * hurt to the caller.
 */
#include "game/objects/Dangerous.h"

#include "game/objects/Monster.h"

namespace game {

const fb::TypeInfo& Dangerous::StaticType() {
    static const fb::TypeInfo type =
        fb::TypeInfo::Define<Dangerous>("Dangerous")
            .Enum("Type", &Dangerous::Type, "DangerousTypes",
                  {{"Unknown", 0}, {"Fire", 1}, {"Spike", 2}, {"Electric", 3}, {"Monster", 4}});
    return type;
}

HazardHit Dangerous::HitBy(BallStateTypes state) const {
    // Returns before the monster lookup, so a monster on a hazard matching the ball's state
    // survives.
    if (Type == DangerousTypes::Fire && state == BallStateTypes::Fire) return HazardHit{};
    if (Type == DangerousTypes::Electric && state == BallStateTypes::Electric) return HazardHit{};
    if (Monster* monster = Object().GetComponent<Monster>(); monster && state != BallStateTypes::Normal) {
        return HazardHit{monster, state != BallStateTypes::Spike};
    }
    return HazardHit{nullptr, true};
}

}  // namespace game
