#pragma once
// A filled rectangle or an image in a UI rectangle. Without an image it is a plain
// (optionally rounded) panel in `color`; with one, the image stretched over the
// rectangle and tinted by `color`. `cornerRadius` is in canvas units.

#include "platform/anim/AnimationTarget.h"
#include "platform/core/Component.h"

namespace fb {

class UiImage : public Component, public AnimationTarget {
public:
    static const TypeInfo& StaticType();

    Color color{1, 1, 1, 1};
    ImageRef image;
    float cornerRadius = 0;
    bool preserveAspect = false;  // fit the image inside the rectangle, centred
    bool raycastTarget = true;

    // Colour and alpha tracks of an Animator on the object.
    Color AnimatedColor() const override { return color; }
    void SetAnimatedColor(Color c) override { color = c; }
};

}  // namespace fb
