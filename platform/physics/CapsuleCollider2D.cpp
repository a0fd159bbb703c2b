#include "platform/physics/CapsuleCollider2D.h"

#include <algorithm>

namespace fb {

const TypeInfo& CapsuleCollider2D::StaticType() {
    static const TypeInfo type = [] {
        auto b = TypeInfo::Define<CapsuleCollider2D>("CapsuleCollider2D");
        CommonFields(b);
        b.Field("size", &CapsuleCollider2D::size)
            .Enum("direction", &CapsuleCollider2D::direction, "CapsuleDirection",
                  {{"Vertical", 0}, {"Horizontal", 1}});
        return TypeInfo(b);
    }();
    return type;
}

void CapsuleCollider2D::BuildShape(const ShapeFrame& frame, ShapeSink& sink) const {
    if (!(size.x > 0 && size.y > 0)) return;
    const bool vertical = direction == Direction::Vertical;
    const float across = vertical ? size.x : size.y;
    const float along = vertical ? size.y : size.x;
    const float r = across * 0.5f;
    const float half = std::max(along * 0.5f - r, 0.0f);
    const float radius = r * frame.RadiusScale();
    if (half <= 0) {
        sink.Circle(frame.Map(offset), radius);
        return;
    }
    Vec2 axis = vertical ? Vec2{0, half} : Vec2{half, 0};
    Vec2 side = vertical ? Vec2{r, 0} : Vec2{0, r};
    sink.Circle(frame.Map(offset + axis), radius);
    sink.Circle(frame.Map(offset - axis), radius);
    sink.Polygon({frame.Map(offset - axis - side), frame.Map(offset - axis + side), frame.Map(offset + axis + side),
                  frame.Map(offset + axis - side)});
}

void CapsuleCollider2D::ShapeKey(std::vector<float>& out) const {
    out = {offset.x, offset.y, size.x, size.y, static_cast<float>(direction)};
}

}  // namespace fb
