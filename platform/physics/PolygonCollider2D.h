#pragma once
// A filled outline through `points` (object space, either winding). Concave outlines
// are split into triangles.

#include "platform/physics/Collider2D.h"

namespace fb {

class PolygonCollider2D : public Collider2D {
public:
    static const TypeInfo& StaticType();

    Watched<std::vector<Vec2>> points = ShapeSetting(std::vector<Vec2>{});

    void BuildShape(const ShapeFrame& frame, ShapeSink& sink) const override;
};

}  // namespace fb
