#pragma once
// Makes the toggles that name it (their `group` field) exclusive: at most one is on.
// With allowSwitchOff false, tapping the one that is on leaves it on. Only active,
// enabled toggles take part.

#include <vector>

#include "platform/core/Component.h"

namespace fb {

class Toggle;

class ToggleGroup : public Component {
public:
    static const TypeInfo& StaticType();

    bool allowSwitchOff = false;

    // The members, in scene order.
    std::vector<Toggle*> Toggles() const;
    // The member that is on, or nullptr.
    Toggle* ActiveToggle() const;
};

}  // namespace fb
