/*
 * Turns presses and drags into a value from 0 to 1: ValueAt maps the pointer to a value, and
 * SetValue stores it and moves the anchors before it raises ValueChanged, so handlers see the new
 * state.
 */
#include "platform/ui/Slider.h"

#include <cmath>

#include "platform/ui/RectTransform.h"

namespace fb {

const TypeInfo& Slider::StaticType() {
    static const TypeInfo type = TypeInfo::Define<Slider>("Slider")
                                     .Field<bool>("interactable", &Slider::interactable)
                                     .Field("value", &Slider::value)
                                     .Field("fill", &Slider::fill)
                                     .Field("handle", &Slider::handle)
                                     .Private<bool>("_pressed", &Slider::_pressed);
    return type;
}

void Slider::SetValue(float newValue) {
    if (std::isnan(newValue)) return;
    // Clamping comes before the comparison, so asking for 1.5 at value 1 notifies nothing.
    newValue = Clamp01(newValue);
    if (newValue == value) return;
    // Keeps the slider alive should a handler drop the last other reference to it.
    auto keep = shared_from_this();
    value = newValue;
    UpdateVisuals();
    SliderChangedArgs args;
    args.value = value;
    ValueChanged.Raise(*this, args);
}

float Slider::ValueAt(Vec2 pixels) {
    auto* rt = GetComponent<RectTransform>();
    if (!rt) return value;
    UiRect r = rt->Rect();
    // A rectangle without width would divide by zero; the value then stays as it is. From -50 to
    // 50, a local x of 25 gives 75 / 100 = 0.75.
    if (r.Width() <= 0) return value;
    return Clamp01((rt->ScreenToLocal(pixels).x - r.min.x) / r.Width());
}

void Slider::UpdateVisuals() {
    if (RectTransform* f = fill.get()) {
        f->anchorMin.x = 0;
        f->anchorMax.x = value;
    }
    if (RectTransform* h = handle.get()) {
        h->anchorMin.x = value;
        h->anchorMax.x = value;
    }
}

}  // namespace fb
