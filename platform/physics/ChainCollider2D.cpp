/*
 * Maps the points, shifted by the offset, into the body's space and emits them as one closed
 * chain.
 */
#include "platform/physics/ChainCollider2D.h"

namespace fb {

const TypeInfo& ChainCollider2D::StaticType() {
    static const TypeInfo type = [] {
        auto b = TypeInfo::Define<ChainCollider2D>("ChainCollider2D");
        CommonFields(b);
        b.Field("points", &ChainCollider2D::points);
        return TypeInfo(b);
    }();
    return type;
}

void ChainCollider2D::BuildShape(const ShapeFrame& frame, ShapeSink& sink) const {
    std::vector<Vec2> mapped;
    mapped.reserve(points.Get().size());
    for (Vec2 p : points.Get()) mapped.push_back(frame.Map(offset.Get() + p));
    // The flag closes the loop, so the first point need not be repeated; fewer than three make no
    // shape.
    if (mapped.size() >= 3) sink.Chain(mapped, true);
}

}  // namespace fb
