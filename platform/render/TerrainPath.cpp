/*
 * Draws ground in two layers: a filled outline, then strokes along its upward-facing edges.
 * FillOutline supplies the shape for both Bounds and Draw, and Draw reads the edge segments back
 * out of that same world-space outline, so the path's own points must come first in it.
 */
#include "platform/render/TerrainPath.h"

#include <algorithm>

#include "platform/render/Outlines.h"

namespace fb {

const TypeInfo& TerrainPath::StaticType() {
    static const TypeInfo type = [] {
        auto b = TypeInfo::Define<TerrainPath>("TerrainPath");
        AddRendererFields(b)
            .Field("points", &TerrainPath::points)
            .Field("closed", &TerrainPath::closed)
            .Field("bottom", &TerrainPath::bottom)
            .Field("edgeColor", &TerrainPath::edgeColor)
            .Field("edgeWidth", &TerrainPath::edgeWidth);
        return TypeInfo(b);
    }();
    return type;
}

TerrainPath::TerrainPath() { color = {0.45f, 0.72f, 0.33f, 1}; }

Color TerrainPath::EdgeColor() const {
    // Without a colour of its own the edge goes 40% of the way to white and keeps the fill's
    // alpha: red 0.45 becomes 0.67.
    if (edgeColor.a > 0) return edgeColor;
    return {Lerp(color.r, 1, 0.4f), Lerp(color.g, 1, 0.4f), Lerp(color.b, 1, 0.4f), color.a};
}

Box2 TerrainPath::PathBounds() const { return BoxAround(points); }

void TerrainPath::FillOutline(std::vector<Vec2>& out) const {
    out.assign(points.begin(), points.end());
    // An open path is closed by dropping from its last point to bottom and returning below its
    // first. These two points go at the end so that indices below points.size() still mean the
    // path itself.
    if (!closed && points.size() >= 2) {
        out.push_back({points.back().x, bottom});
        out.push_back({points.front().x, bottom});
    }
}

Box2 TerrainPath::Bounds() const {
    std::vector<Vec2> outline;
    FillOutline(outline);
    if (outline.empty()) return {Object().Position().xy(), {}};
    WorldMap m = WorldMap::Of(Object());
    for (Vec2& p : outline) p = m.Apply(p);
    return BoxAround(outline, edgeWidth * 0.5f * std::max(m.ex.Length(), m.ey.Length()));
}

void TerrainPath::Draw(const RenderView& view) {
    static std::vector<Vec2> fill, run;
    if (points.size() < 2) return;
    WorldMap m = WorldMap::Of(Object());
    FillOutline(fill);
    for (Vec2& p : fill) p = m.Apply(p);
    if (fill.size() >= 3) {
        std::vector<Vec2> screen(fill.size());
        for (size_t i = 0; i < fill.size(); ++i) screen[i] = view.ToScreen(fill[i]);
        view.draw.FillPolygon(screen, color);
    }
    float width = edgeWidth * std::max(m.ex.Length(), m.ey.Length()) * view.pixelsPerUnit;
    if (width <= 0) return;
    Color edge = EdgeColor();
    // The top edge: runs of segments whose outside faces upwards.
    size_t n = points.size();
    size_t segments = closed ? n : n - 1;
    // Measured after the world map, so a mirroring scale that turns the winding over is accounted
    // for.
    bool ccw = SignedArea(fill) > 0;
    auto flush = [&] {
        if (run.size() >= 2) view.draw.StrokePolyline(run, width, edge);
        run.clear();
    };
    for (size_t i = 0; i < segments; ++i) {
        Vec2 a = fill[i], b = fill[(i + 1) % n];
        Vec2 d = (b - a).Normalized();
        Vec2 outward = ccw ? Vec2{d.y, -d.x} : Vec2{-d.y, d.x};
        // The outward normal has length 1, so 0.35 admits faces tilted up to about 69 degrees from
        // level. An open path is edged along its full length.
        bool up = closed ? outward.y > 0.35f : true;
        if (!up) {
            flush();
            continue;
        }
        if (run.empty()) run.push_back(view.ToScreen(a));
        run.push_back(view.ToScreen(b));
    }
    // Strokes the last run and empties the static buffer for the next Draw.
    flush();
}

}  // namespace fb
