#pragma once
// A rectangle of `size` centred on `offset`.

#include "platform/physics/Collider2D.h"

namespace fb {

class BoxCollider2D : public Collider2D {
public:
    static const TypeInfo& StaticType();

    Watched<Vec2> size = ShapeSetting(Vec2{1, 1});

    void BuildShape(const ShapeFrame& frame, ShapeSink& sink) const override;
};

}  // namespace fb
