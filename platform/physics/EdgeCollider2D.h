#pragma once
// An open line through `points` (object space) that collides on both sides: terrain
// surfaces and thin walls. Bodies slide across its joints without catching.

#include "platform/physics/Collider2D.h"

namespace fb {

class EdgeCollider2D : public Collider2D {
public:
    static const TypeInfo& StaticType();

    std::vector<Vec2> points{{-0.5f, 0.0f}, {0.5f, 0.0f}};

    void BuildShape(const ShapeFrame& frame, ShapeSink& sink) const override;
    void ShapeKey(std::vector<float>& out) const override;
};

}  // namespace fb
