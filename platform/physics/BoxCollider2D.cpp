/*
 * Describes a rectangular collider's fields to the type system and hands its four mapped corners
 * to the shape sink as one polygon.
 */
#include "platform/physics/BoxCollider2D.h"

namespace fb {

const TypeInfo& BoxCollider2D::StaticType() {
    static const TypeInfo type = [] {
        auto b = TypeInfo::Define<BoxCollider2D>("BoxCollider2D");
        CommonFields(b);
        b.Field("size", &BoxCollider2D::size);
        return TypeInfo(b);
    }();
    return type;
}

void BoxCollider2D::BuildShape(const ShapeFrame& frame, ShapeSink& sink) const {
    const Vec2 box = size, center = offset;
    // Negated so that a NaN side is refused along with zero and negative ones.
    if (!(box.x > 0 && box.y > 0)) return;
    Vec2 h = box * 0.5f;
    sink.Polygon({frame.Map(center + Vec2{-h.x, -h.y}), frame.Map(center + Vec2{h.x, -h.y}),
                  frame.Map(center + Vec2{h.x, h.y}), frame.Map(center + Vec2{-h.x, h.y})});
}

}  // namespace fb
