#pragma once
// A closed line through `points` (object space, either winding): the outline of a
// solid piece of terrain, colliding from outside.

#include "platform/physics/Collider2D.h"

namespace fb {

class ChainCollider2D : public Collider2D {
public:
    static const TypeInfo& StaticType();

    Watched<std::vector<Vec2>> points = ShapeSetting(std::vector<Vec2>{});

    void BuildShape(const ShapeFrame& frame, ShapeSink& sink) const override;
};

}  // namespace fb
