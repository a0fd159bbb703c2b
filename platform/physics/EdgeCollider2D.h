#pragma once
// An open line through `points` (object space) that collides on both sides: terrain
// surfaces and thin walls. Bodies slide across its joints without catching.

#include "platform/physics/Collider2D.h"

namespace fb {

class EdgeCollider2D : public Collider2D {
public:
    static const TypeInfo& StaticType();

    Watched<std::vector<Vec2>> points = ShapeSetting(std::vector<Vec2>{{-0.5f, 0.0f}, {0.5f, 0.0f}});

    void BuildShape(const ShapeFrame& frame, ShapeSink& sink) const override;
};

}  // namespace fb
