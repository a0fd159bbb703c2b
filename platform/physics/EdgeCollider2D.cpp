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
    mapped.reserve(points.size());
    for (Vec2 p : points) mapped.push_back(frame.Map(offset + p));
    if (mapped.size() >= 2) sink.Chain(mapped, false);
}

void EdgeCollider2D::ShapeKey(std::vector<float>& out) const {
    out = {offset.x, offset.y};
    for (Vec2 p : points) {
        out.push_back(p.x);
        out.push_back(p.y);
    }
}

}  // namespace fb
