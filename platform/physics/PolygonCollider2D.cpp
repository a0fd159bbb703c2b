#include "platform/physics/PolygonCollider2D.h"

namespace fb {

const TypeInfo& PolygonCollider2D::StaticType() {
    static const TypeInfo type = [] {
        auto b = TypeInfo::Define<PolygonCollider2D>("PolygonCollider2D");
        CommonFields(b);
        b.Field("points", &PolygonCollider2D::points);
        return TypeInfo(b);
    }();
    return type;
}

void PolygonCollider2D::BuildShape(const ShapeFrame& frame, ShapeSink& sink) const {
    std::vector<Vec2> mapped;
    mapped.reserve(points.size());
    for (Vec2 p : points) mapped.push_back(frame.Map(offset + p));
    if (mapped.size() >= 3) sink.Polygon(mapped);
}

void PolygonCollider2D::ShapeKey(std::vector<float>& out) const {
    out = {offset.x, offset.y};
    for (Vec2 p : points) {
        out.push_back(p.x);
        out.push_back(p.y);
    }
}

}  // namespace fb
