/*
 * Maps the points, shifted by the offset, into the body's space and emits them as one open chain.
 */
#include "platform/physics/EdgeCollider2D.h"

namespace fb {

const TypeInfo& EdgeCollider2D::StaticType() {
    static const TypeInfo type = [] {
        auto b = TypeInfo::Define<EdgeCollider2D>("EdgeCollider2D");
        CommonFields(b);
        b.Field("points", &EdgeCollider2D::points);
        return TypeInfo(b);
    }();
    return type;
}

void EdgeCollider2D::BuildShape(const ShapeFrame& frame, ShapeSink& sink) const {
    std::vector<Vec2> mapped;
    mapped.reserve(points.Get().size());
    for (Vec2 p : points.Get()) mapped.push_back(frame.Map(offset.Get() + p));
    // False leaves the ends unjoined; a lone point makes no shape.
    if (mapped.size() >= 2) sink.Chain(mapped, false);
}

}  // namespace fb
