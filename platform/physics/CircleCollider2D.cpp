/*
 * Emits one circle, placed and scaled by the frame, and describes its radius to the type system.
 */
#include "platform/physics/CircleCollider2D.h"

namespace fb {

const TypeInfo& CircleCollider2D::StaticType() {
    static const TypeInfo type = [] {
        auto b = TypeInfo::Define<CircleCollider2D>("CircleCollider2D");
        CommonFields(b);
        b.Field("radius", &CircleCollider2D::radius);
        return TypeInfo(b);
    }();
    return type;
}

void CircleCollider2D::BuildShape(const ShapeFrame& frame, ShapeSink& sink) const {
    // Under a scale of 2 by 3, radius 0.5 becomes 1.5; a NaN radius makes no shape.
    if (radius.Get() > 0) sink.Circle(frame.Map(offset.Get()), radius.Get() * frame.RadiusScale());
}

}  // namespace fb
