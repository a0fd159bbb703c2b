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
    mapped.reserve(points.size());
    for (Vec2 p : points) mapped.push_back(frame.Map(offset + p));
    if (mapped.size() >= 3) sink.Chain(mapped, true);
}

void ChainCollider2D::ShapeKey(std::vector<float>& out) const {
    out = {offset.x, offset.y};
    for (Vec2 p : points) {
        out.push_back(p.x);
        out.push_back(p.y);
    }
}

}  // namespace fb
