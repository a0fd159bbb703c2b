/*
 * Finds a group's members by searching the engine's toggles on each call, so no member list is
 * stored that could go stale when a toggle changes its group or is disabled.
 */
#include "platform/ui/ToggleGroup.h"

#include "platform/core/Engine.h"
#include "platform/ui/Toggle.h"

namespace fb {

const TypeInfo& ToggleGroup::StaticType() {
    static const TypeInfo type =
        TypeInfo::Define<ToggleGroup>("ToggleGroup").Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
    return type;
}

std::vector<Toggle*> ToggleGroup::Toggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : GetEngine().FindComponents<Toggle>()) {
        if (t->group.get() == this && t->IsActiveAndEnabled()) out.push_back(t);
    }
    return out;
}

Toggle* ToggleGroup::ActiveToggle() const {
    for (Toggle* t : Toggles()) {
        if (t->isOn) return t;
    }
    return nullptr;
}

}  // namespace fb
