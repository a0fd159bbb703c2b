#pragma once
// A rectangle of `size` centred on `offset`.

#include "platform/physics/Collider2D.h"

namespace fb {

class BoxCollider2D : public Collider2D {
public:
    static const TypeInfo& StaticType();

    Vec2 size{1, 1};

    void BuildShape(const ShapeFrame& frame, ShapeSink& sink) const override;
    void ShapeKey(std::vector<float>& out) const override;
};

}  // namespace fb
