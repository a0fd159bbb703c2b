#pragma once
// A circle of `radius` around `offset`. Its radius may change at run time (the next
// step or query rebuilds it).

#include "platform/physics/Collider2D.h"

namespace fb {

class CircleCollider2D : public Collider2D {
public:
    static const TypeInfo& StaticType();

    Watched<float> radius = ShapeSetting(0.5f);

    void BuildShape(const ShapeFrame& frame, ShapeSink& sink) const override;
};

}  // namespace fb
