#pragma once
// A closed line through `points` (object space, either winding): the outline of a
// solid piece of terrain, colliding from outside.

#include "platform/physics/Collider2D.h"

namespace fb {

class ChainCollider2D : public Collider2D {
public:
    static const TypeInfo& StaticType();

    std::vector<Vec2> points;

    void BuildShape(const ShapeFrame& frame, ShapeSink& sink) const override;
    void ShapeKey(std::vector<float>& out) const override;
};

}  // namespace fb
