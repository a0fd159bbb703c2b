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
    if (!(size.x > 0 && size.y > 0)) return;
    Vec2 h = size * 0.5f;
    sink.Polygon({frame.Map(offset + Vec2{-h.x, -h.y}), frame.Map(offset + Vec2{h.x, -h.y}),
                  frame.Map(offset + Vec2{h.x, h.y}), frame.Map(offset + Vec2{-h.x, h.y})});
}

void BoxCollider2D::ShapeKey(std::vector<float>& out) const { out = {offset.x, offset.y, size.x, size.y}; }

}  // namespace fb
