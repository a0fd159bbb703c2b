/*
 * Turns a list of points into a stroked polyline on screen. The points are taken as world
 * positions or mapped through the object's transform at the moment of use, so a local-space line
 * follows its object. Bounds and drawing share the same point conversion and width scale, which
 * keeps the culling box in step with what is painted.
 */
#include "platform/render/LineRenderer.h"

#include <algorithm>

namespace fb {

const TypeInfo& LineRenderer::StaticType() {
    static const TypeInfo type = [] {
        auto b = TypeInfo::Define<LineRenderer>("LineRenderer");
        AddRendererFields(b)
            .Field("positions", &LineRenderer::positions)
            .Field("useWorldSpace", &LineRenderer::useWorldSpace)
            .Field("startWidth", &LineRenderer::startWidth)
            .Field("endWidth", &LineRenderer::endWidth)
            .Field("loop", &LineRenderer::loop);
        return TypeInfo(b);
    }();
    return type;
}

void LineRenderer::SetPositionCount(int count) { positions.resize(static_cast<size_t>(std::max(0, count))); }

void LineRenderer::SetPosition(int index, Vec3 position) {
    if (index >= 0 && index < PositionCount()) positions[static_cast<size_t>(index)] = position;
}

Vec3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < PositionCount() ? positions[static_cast<size_t>(index)] : Vec3{};
}

void LineRenderer::WorldPoints(std::vector<Vec2>& out) const {
    out.clear();
    if (useWorldSpace) {
        for (const Vec3& p : positions) out.push_back(p.xy());
        return;
    }
    WorldMap m = WorldMap::Of(Object());
    for (const Vec3& p : positions) out.push_back(m.Apply(p.xy()));
}

namespace {
// A stroke has one scale for its width, so a local-space line takes the longer of the two mapped
// axes: axes of length 2 and 3 turn a width of 0.1 into 0.3.
float WidthScale(const LineRenderer& line) {
    if (line.useWorldSpace) return 1.0f;
    WorldMap m = WorldMap::Of(line.Object());
    return std::max(m.ex.Length(), m.ey.Length());
}
}  // namespace

Box2 LineRenderer::Bounds() const {
    std::vector<Vec2> pts;
    WorldPoints(pts);
    if (pts.empty()) return {Object().Position().xy(), {}};
    // Half the wider end is the padding: widths 0.1 and 0.4 give 0.2 before scaling.
    return BoxAround(pts, std::max(startWidth, endWidth) * 0.5f * WidthScale(*this));
}

void LineRenderer::Draw(const RenderView& view) {
    static std::vector<Vec2> pts;
    if (positions.size() < 2) return;
    WorldPoints(pts);
    for (Vec2& p : pts) p = view.ToScreen(p);
    float k = WidthScale(*this) * view.pixelsPerUnit;
    view.draw.StrokePolyline(pts, startWidth * k, endWidth * k, color, loop);
}

}  // namespace fb
