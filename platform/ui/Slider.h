#pragma once
// A horizontal slider with a value from 0 to 1. SetValue notifies `ValueChanged`
// when the value changes, exactly as a drag does; setting the value it already has
// notifies nothing. A press sets the value from where it lands along the slider's
// rectangle, and dragging moves it. `fill` (stretched from the left edge to the value)
// and `handle` (placed at the value) follow through their anchors.

#include "platform/ui/UiWidget.h"

namespace fb {

class RectTransform;

class Slider : public UiWidget {
public:
    static const TypeInfo& StaticType();

    float value = 0;
    Ref<RectTransform> fill;
    Ref<RectTransform> handle;

    Event<Slider, SliderChangedArgs> ValueChanged;

    // Clamped to 0..1; a value that is not a number is ignored.
    void SetValue(float newValue);
    // The value under a screen point.
    float ValueAt(Vec2 pixels);
    // Moves fill and handle to the value.
    void UpdateVisuals();

protected:
    void OnEnabled() override { UpdateVisuals(); }
    void OnPointerDown(const UiPointerArgs& args) override { SetValue(ValueAt(args.position)); }
    void OnPointerMove(const UiPointerArgs& args) override { SetValue(ValueAt(args.position)); }
};

}  // namespace fb
