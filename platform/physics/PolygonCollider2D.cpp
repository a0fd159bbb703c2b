/*
 * Registers the collider's fields and hands its outline to the shape sink, each point shifted by
 * the offset first and then mapped through the frame.
 */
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
    mapped.reserve(points.Get().size());
    for (Vec2 p : points.Get()) mapped.push_back(frame.Map(offset.Get() + p));
    // Fewer than three points enclose no area, so nothing reaches the sink.
    if (mapped.size() >= 3) sink.Polygon(mapped);
}

}  // namespace fb
