/*
 * Builds a capsule from two circles and a rectangle between them, or from one circle when there is
 * no straight part, and describes its fields, direction included, to the type system.
 */
#include "platform/physics/CapsuleCollider2D.h"

#include <algorithm>

namespace fb {

template <>
const FieldCodec& CodecOf<Watched<CapsuleCollider2D::Direction>>() {
    // Both are static since a reference is returned, and plain must come first because codec is
    // constructed from it.
    static const std::unique_ptr<FieldCodec> plain =
        MakeEnumCodec("CapsuleDirection", {{"Vertical", 0}, {"Horizontal", 1}});
    static const WatchedCodec<CapsuleCollider2D::Direction> codec(*plain);
    return codec;
}

const TypeInfo& CapsuleCollider2D::StaticType() {
    static const TypeInfo type = [] {
        auto b = TypeInfo::Define<CapsuleCollider2D>("CapsuleCollider2D");
        CommonFields(b);
        b.Field("size", &CapsuleCollider2D::size).Field("direction", &CapsuleCollider2D::direction);
        return TypeInfo(b);
    }();
    return type;
}

void CapsuleCollider2D::BuildShape(const ShapeFrame& frame, ShapeSink& sink) const {
    const Vec2 box = size, center = offset;
    if (!(box.x > 0 && box.y > 0)) return;
    const bool vertical = direction.Get() == Direction::Vertical;
    const float across = vertical ? box.x : box.y;
    const float along = vertical ? box.y : box.x;
    const float r = across * 0.5f;
    // Half the straight part: the default 0.5 by 1 gives r 0.25 and half 0.25, while 1 by 1 gives
    // 0. The clamp catches a box shorter along than across.
    const float half = std::max(along * 0.5f - r, 0.0f);
    const float radius = r * frame.RadiusScale();
    if (half <= 0) {
        sink.Circle(frame.Map(center), radius);
        return;
    }
    Vec2 axis = vertical ? Vec2{0, half} : Vec2{half, 0};
    Vec2 side = vertical ? Vec2{r, 0} : Vec2{0, r};
    sink.Circle(frame.Map(center + axis), radius);
    sink.Circle(frame.Map(center - axis), radius);
    sink.Polygon({frame.Map(center - axis - side), frame.Map(center - axis + side), frame.Map(center + axis + side),
                  frame.Map(center + axis - side)});
}

}  // namespace fb
