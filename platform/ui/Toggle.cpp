/*
 * Switches a toggle and keeps its group exclusive: Click applies the rule for taps and hands over
 * to SetIsOn, which updates the checkmark, turns the group's other toggles off and then raises
 * ValueChanged.
 */
#include "platform/ui/Toggle.h"

#include "platform/ui/ToggleGroup.h"

namespace fb {

const TypeInfo& Toggle::StaticType() {
    static const TypeInfo type = TypeInfo::Define<Toggle>("Toggle")
                                     .Field<bool>("interactable", &Toggle::interactable)
                                     .Field("isOn", &Toggle::isOn)
                                     .Field("group", &Toggle::group)
                                     .Field("checkmark", &Toggle::checkmark)
                                     .Private<bool>("_pressed", &Toggle::_pressed);
    return type;
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn) return;
    // Holds the toggle through its own handlers and those of the others.
    auto keep = shared_from_this();
    isOn = on;
    ShowCheckmark();
    if (on) {
        if (ToggleGroup* g = group.get(); g && g->IsActiveAndEnabled()) {
            for (Toggle* other : g->Toggles()) {
                // This call takes the `on == false` path, so it does not go through the group
                // again.
                if (other != this) other->SetIsOn(false);
            }
        }
    }
    ToggleChangedArgs args;
    args.isOn = isOn;
    ValueChanged.Raise(*this, args);
}

void Toggle::Click() {
    if (!IsInteractive()) return;
    if (isOn) {
        ToggleGroup* g = group.get();
        // The rule binds taps only; SetIsOn(false) from code can still leave the group with none
        // on.
        if (g && g->IsActiveAndEnabled() && !g->allowSwitchOff) return;
    }
    SetIsOn(!isOn);
}

void Toggle::ShowCheckmark() {
    if (GameObject* mark = checkmark.get(); mark && mark->ActiveSelf() != isOn) mark->SetActive(isOn);
}

}  // namespace fb
