/*
 * Describes the button's fields, raises its click event and picks its tint from its state. Taps
 * and Click() share one path.
 */
#include "platform/ui/Button.h"

namespace fb {

const TypeInfo& Button::StaticType() {
    static const TypeInfo type = TypeInfo::Define<Button>("Button")
                                     .Field<bool>("interactable", &Button::interactable)
                                     .Field("pressedTint", &Button::pressedTint)
                                     .Field("disabledTint", &Button::disabledTint)
                                     .Private<bool>("_pressed", &Button::_pressed);
    return type;
}

void Button::Click() {
    if (!IsInteractive()) return;
    auto keep = shared_from_this();  // a handler may destroy the button
    Clicked.Raise(*this, EventArgs{});
}

// Not being interactable wins over being held; white leaves the image unchanged.
Color Button::CurrentTint() const {
    if (!interactable) return disabledTint;
    if (_pressed) return pressedTint;
    return {1, 1, 1, 1};
}

}  // namespace fb
