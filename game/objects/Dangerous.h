#pragma once
// Marks an object that hurts the ball, and says what kind of danger it is. The ball
// applies the damage rules on contact and while it overlaps the object's trigger; the
// component itself has no behaviour. Kinds outside the named ones hurt every ball.

#include <cstdint>

#include "platform/core/Component.h"

namespace game {

class Dangerous : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    enum class DangerousTypes : int32_t { Unknown = 0, Fire = 1, Spike = 2, Electric = 3, Monster = 4 };

    DangerousTypes Type = DangerousTypes::Unknown;
};

}  // namespace game
