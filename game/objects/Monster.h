#pragma once
// A monster: a hazard (its object also carries a Dangerous) that a powered-up ball
// kills. Kill must take the monster out of play at once (destroy or deactivate), so
// that the ball's further contacts in the same step find it gone.

#include "platform/core/Component.h"

namespace game {

class Monster : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    // Removes the monster: its holder (the parent object) with everything under it,
    // or the monster's own object when it has no holder.
    void Kill();
};

}  // namespace game
