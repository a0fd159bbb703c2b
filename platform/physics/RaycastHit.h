#pragma once
// The nearest hit of a ray cast.

#include "platform/base/Math.h"

namespace fb {

class Collider2D;

struct RaycastHit {
    Collider2D* collider = nullptr;  // valid until the end of the frame
    Vec2 point;
    Vec2 normal;
    float distance = 0;  // from the origin, world units
    float fraction = 0;  // of the cast distance

    explicit operator bool() const { return collider != nullptr; }
};

}  // namespace fb
