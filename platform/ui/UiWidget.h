#pragma once
// What the interactive widgets (Button, Toggle, Slider, TextInput) share: the
// `interactable` flag and the pointer call-ins the UI system sends them. A press
// goes to the nearest widget at or above the topmost element hit.

#include "platform/core/Component.h"
#include "platform/ui/UiEvents.h"

namespace fb {

class UiWidget : public Component {
public:
    bool interactable = true;

    // Presses do something: active, enabled, interactable and not destroyed.
    bool IsInteractive() const { return interactable && IsActiveAndEnabled() && !IsDestroyed(); }
    // Held down by a pointer that is still over it.
    bool IsPressed() const { return _pressed; }

protected:
    friend class UiSystem;
    virtual void OnPointerDown(const UiPointerArgs& /*args*/) {}
    virtual void OnPointerMove(const UiPointerArgs& /*args*/) {}
    virtual void OnPointerUp(const UiPointerArgs& /*args*/) {}
    // Released over the widget it went down on, without a drag in between.
    virtual void OnTap(const UiPointerArgs& /*args*/) {}
    void OnDisabled() override { _pressed = false; }

    bool _pressed = false;
};

}  // namespace fb
