#pragma once
// A push button: `Clicked` handlers run in the order they were added, once per tap
// (down and up on the button) or Click(). Presses while the button is hidden,
// disabled or not interactable do nothing. The tints darken the button's own
// UiImage while it is held and while it is not interactable.

#include "platform/ui/UiWidget.h"

namespace fb {

class Button : public UiWidget {
public:
    static const TypeInfo& StaticType();

    Color pressedTint{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};

    Event<Button> Clicked;

    // As a tap does.
    void Click();
    // What the button's image is multiplied by now.
    Color CurrentTint() const;

protected:
    void OnTap(const UiPointerArgs&) override { Click(); }
};

}  // namespace fb
