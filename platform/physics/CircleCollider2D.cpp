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
    if (radius > 0) sink.Circle(frame.Map(offset), radius * frame.RadiusScale());
}

void CircleCollider2D::ShapeKey(std::vector<float>& out) const { out = {offset.x, offset.y, radius}; }

}  // namespace fb
