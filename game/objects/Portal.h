#pragma once
// Marks the exit of a level. The ball reports entering its trigger.

#include "platform/core/Component.h"

namespace game {

class Portal : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();
};

}  // namespace game
