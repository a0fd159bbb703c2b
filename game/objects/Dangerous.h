#pragma once
// Marks an object that hurts the ball, and says what kind of danger it is. The hazard
// answers what a hit does (HitBy); the ball asks on contact and while it overlaps the
// object's trigger, and acts on the answer. Kinds outside the named ones hurt every ball.

#include <cstdint>

#include "game/globals/BallStateTypes.h"
#include "platform/core/Component.h"

namespace game {

class Monster;

// What touching a hazard does: the monster that dies (none when no monster does) and
// whether the ball is hurt. A killed monster dies before the ball is hurt.
struct HazardHit {
    Monster* killedMonster = nullptr;
    bool hurtsBall = false;
};

class Dangerous : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    enum class DangerousTypes : int32_t { Unknown = 0, Fire = 1, Spike = 2, Electric = 3, Monster = 4 };

    DangerousTypes Type = DangerousTypes::Unknown;

    // A Fire hazard spares a Fire ball and an Electric one an Electric ball. A monster
    // on this object dies to any powered-up ball; only a Spike ball comes out unharmed.
    // Every other touch hurts the ball.
    HazardHit HitBy(BallStateTypes state) const;
};

}  // namespace game
