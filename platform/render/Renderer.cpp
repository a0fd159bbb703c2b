/*
 * Supplies what renderers share: an object's local-to-world map, the base type record and default
 * bounds and drawing.
 */
#include "platform/render/Renderer.h"

#include <algorithm>

namespace fb {

WorldMap WorldMap::Of(const GameObject& object) {
    WorldMap m;
    m.origin = object.TransformPoint({0, 0});
    // Transformed points include the origin, so subtracting it leaves the pure axis vector.
    m.ex = object.TransformPoint({1, 0}) - m.origin;
    m.ey = object.TransformPoint({0, 1}) - m.origin;
    return m;
}

const TypeInfo& Renderer::StaticType() {
    static const TypeInfo type = [] {
        auto b = TypeInfo::Define<Renderer>("Renderer");
        AddRendererFields(b);
        return TypeInfo(b);
    }();
    return type;
}

Box2 Renderer::Bounds() const { return {Object().Position().xy(), {}}; }

void Renderer::Draw(const RenderView&) {}

Box2 Renderer::BoxAround(std::span<const Vec2> points, float margin) {
    if (points.empty()) return {};
    Vec2 lo = points[0], hi = points[0];
    for (Vec2 p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    // Stored as centre and half size: x from 2 to 6 with margin 1 gives centre 4, half width 3.
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f + Vec2{margin, margin}};
}

}  // namespace fb
