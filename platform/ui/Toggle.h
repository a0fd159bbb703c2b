#pragma once
// An on/off switch. A tap flips it, except that a toggle of a group that does not
// allow all off stays on when tapped. SetIsOn notifies `ValueChanged` only when the
// state changes; turning one toggle of a group on turns the group's others off first
// (each notified). `checkmark`, when set, is shown while the toggle is on.

#include "platform/ui/UiWidget.h"

namespace fb {

class ToggleGroup;

class Toggle : public UiWidget {
public:
    static const TypeInfo& StaticType();

    bool isOn = false;
    Ref<ToggleGroup> group;
    Ref<GameObject> checkmark;

    Event<Toggle, ToggleChangedArgs> ValueChanged;

    void SetIsOn(bool on);
    // As a tap does.
    void Click();
    // Shows or hides `checkmark` by isOn (the UI's layout pass does it every frame).
    void ShowCheckmark();

protected:
    void OnEnabled() override { ShowCheckmark(); }
    void OnTap(const UiPointerArgs&) override { Click(); }
};

}  // namespace fb
