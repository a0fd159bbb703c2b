#pragma once
// What an Animator drives besides the object's own transform. Renderers (and UI
// graphics) implement AnimationTarget so colour and alpha tracks reach them; a
// component implementing AnimationTransformTarget (a UI rectangle, say) takes the
// position, scale and rotation tracks in place of the object's transform.
// Header only: libraries implement these without linking fb_anim.

#include "platform/base/Math.h"

namespace fb {

class AnimationTarget {
public:
    virtual ~AnimationTarget() = default;
    virtual Color AnimatedColor() const = 0;
    virtual void SetAnimatedColor(Color color) = 0;
};

class AnimationTransformTarget {
public:
    virtual ~AnimationTransformTarget() = default;
    // The pose relative to the rest placement: an offset (world units on world
    // objects), a scale factor and a rotation in degrees, anticlockwise.
    virtual void SetAnimatedPose(Vec2 offset, Vec2 scale, float rotation) = 0;
};

}  // namespace fb
