#pragma once
// A capsule filling `size`: two half-circles joined by a rectangle, standing upright
// or lying down. A capsule no longer than it is wide is a circle.

#include "platform/physics/Collider2D.h"

namespace fb {

class CapsuleCollider2D : public Collider2D {
public:
    static const TypeInfo& StaticType();

    enum class Direction : int32_t { Vertical = 0, Horizontal = 1 };

    Watched<Vec2> size = ShapeSetting(Vec2{0.5f, 1.0f});
    Watched<Direction> direction = ShapeSetting(Direction::Vertical);

    void BuildShape(const ShapeFrame& frame, ShapeSink& sink) const override;
};

}  // namespace fb
