/*
 * Draws a terrain line as a filled area with a stroked edge. The line is closed on itself, closed
 * down to a bottom level, or, as a band, repeated sideways until it spans the view. In each case
 * the line's own points come first in the fill outline, and Draw counts on that order to stroke
 * the surface without the added bottom corners. Outlines are built in local coordinates, moved to
 * world space through the object's map, and converted to screen points last.
 */
#include "platform/render/TerrainPath.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
            .Field("edgeWidth", &TerrainPath::edgeWidth)
            .Field("fillsView", &TerrainPath::fillsView);
        return TypeInfo(b);
    }();
    return type;
}

TerrainPath::TerrainPath() { color = {0.45f, 0.72f, 0.33f, 1}; }

Color TerrainPath::EdgeColor() const {
    // An edge colour with zero alpha means "derive it": the fill colour moved 40% towards white,
    // so 0.45 becomes 0.67, with the fill's alpha.
    if (edgeColor.a > 0) return edgeColor;
    return {Lerp(color.r, 1, 0.4f), Lerp(color.g, 1, 0.4f), Lerp(color.b, 1, 0.4f), color.a};
}

Box2 TerrainPath::PathBounds() const { return BoxAround(points); }

void TerrainPath::FillOutline(std::vector<Vec2>& out) const {
    out.assign(points.begin(), points.end());
    if (!closed && points.size() >= 2) {
        // The corner under the last point comes first, so the outline doesn't cross itself. Points
        // (0, 2) and (5, 3) with bottom -4 add (5, -4), then (0, -4).
        out.push_back({points.back().x, bottom});
        out.push_back({points.front().x, bottom});
    }
}

std::vector<Vec2> TerrainPath::ExtendedLine(float left, float right) const {
    std::vector<Vec2> line(points.begin(), points.end());
    if (line.size() < 2) return line;
    // The copies below need a positive length, so a line drawn right to left is turned round.
    if (line.front().x > line.back().x) std::reverse(line.begin(), line.end());
    const float x0 = line.front().x, length = line.back().x - x0;
    // Also catches NaN, and limits how many copies a short line can produce in a wide view.
    if (!(length > 1e-4f) || !std::isfinite(left) || !std::isfinite(right) ||
        (right - left) / length > static_cast<float>(kMaxBandTiles)) {
        // Too narrow to repeat: level ends, held out to the view's sides.
        if (left < line.front().x) line.insert(line.begin(), {left, line.front().y});
        if (right > line.back().x) line.push_back({right, line.back().y});
        return line;
    }
    // Copy k covers x0 + k * length to x0 + (k + 1) * length; odd copies are mirrored.
    const int first = static_cast<int>(std::floor((left - x0) / length));
    // With x0 = 0, length 10 and a range of -3 to 24, copies -1 to 2 are made, covering -10 to 30.
    const int last = static_cast<int>(std::floor((right - x0) / length));
    std::vector<Vec2> out;
    for (int k = first; k <= last; ++k) {
        const float shift = static_cast<float>(k) * length;
        const size_t start = out.empty() ? 0 : 1;  // neighbouring copies share their end point
        if (k % 2 == 0) {
            for (size_t i = start; i < line.size(); ++i) out.push_back({line[i].x + shift, line[i].y});
        } else {
            // Mirroring makes the heights meet at each join. For x0 = 0, length 10 and k = 1,
            // mirror is 20, so x = 10 stays at 10 and x = 0 goes to 20. Reading the points
            // backwards keeps x increasing.
            const float mirror = 2 * x0 + shift + length;
            for (size_t i = start; i < line.size(); ++i) {
                const Vec2 p = line[line.size() - 1 - i];
                out.push_back({mirror - p.x, p.y});
            }
        }
    }
    return out;
}

void TerrainPath::BandOutline(const RenderView& view, std::vector<Vec2>& fill, std::vector<Vec2>& line) const {
    // The view's corners in the path's own coordinates (it may be moved, turned or scaled).
    const WorldMap m = WorldMap::Of(Object());
    // Zero when the object's axes are collapsed. The map then can't be inverted, so the loop stops
    // at once and the line is used unextended.
    const float det = m.ex.x * m.ey.y - m.ex.y * m.ey.x;
    const Vec2 lo = view.visible.Min(), hi = view.visible.Max();
    float left = 0, right = 0, low = bottom;
    bool firstCorner = true;
    // All four corners are needed, because under rotation any of them can be the extreme one.
    for (Vec2 corner : {lo, hi, Vec2{lo.x, hi.y}, Vec2{hi.x, lo.y}}) {
        if (!(std::fabs(det) > 1e-12f)) break;
        const Vec2 d = corner - m.origin;
        const Vec2 local{(d.x * m.ey.y - d.y * m.ey.x) / det, (m.ex.x * d.y - m.ex.y * d.x) / det};
        left = firstCorner ? local.x : std::min(left, local.x);
        right = firstCorner ? local.x : std::max(right, local.x);
        low = std::min(low, local.y);
        firstCorner = false;
    }
    // A little past the view, so that edges and anti-aliasing never show.
    const float margin = 1 + 0.05f * (right - left);
    line = firstCorner ? std::vector<Vec2>(points.begin(), points.end()) : ExtendedLine(left - margin, right + margin);
    fill = line;
    if (fill.size() >= 2) {
        const float floor = low - margin;
        fill.push_back({fill.back().x, floor});
        fill.push_back({fill.front().x, floor});
    }
}

Box2 TerrainPath::Bounds() const {
    // A band reaches whatever view looks at it.
    if (fillsView && !closed) return {{0, 0}, {std::numeric_limits<float>::max() / 4, std::numeric_limits<float>::max() / 4}};
    std::vector<Vec2> outline;
    FillOutline(outline);
    if (outline.empty()) return {Object().Position().xy(), {}};
    WorldMap m = WorldMap::Of(Object());
    for (Vec2& p : outline) p = m.Apply(p);
    // Padded by half the stroke width, scaled by the longer axis just as Draw scales it.
    return BoxAround(outline, edgeWidth * 0.5f * std::max(m.ex.Length(), m.ey.Length()));
}

void TerrainPath::Draw(const RenderView& view) {
    // Shared by all instances to reuse their memory, so Draw must not run on two threads at once.
    static std::vector<Vec2> fill, run, band;
    if (points.size() < 2) return;
    WorldMap m = WorldMap::Of(Object());
    const bool isBand = fillsView && !closed;
    if (isBand) {
        BandOutline(view, fill, band);
    } else {
        FillOutline(fill);
    }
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
    size_t n = isBand ? band.size() : points.size();
    size_t segments = closed ? n : n - 1;
    // Measured after the move to world space, so an object mirrored by its scale still gets the
    // right outward side.
    bool ccw = SignedArea(fill) > 0;
    auto flush = [&] {
        if (run.size() >= 2) view.draw.StrokePolyline(run, width, edge);
        run.clear();
    };
    for (size_t i = 0; i < segments; ++i) {
        Vec2 a = fill[i], b = fill[(i + 1) % n];
        Vec2 d = (b - a).Normalized();
        // For an anticlockwise shape, outside is to the right of travel: a top segment heading
        // (-1, 0) gives (0, 1), which is up.
        Vec2 outward = ccw ? Vec2{d.y, -d.x} : Vec2{-d.y, d.x};
        // Closed shapes are stroked only where the normal is within about 69 degrees of straight
        // up; open lines are stroked throughout.
        bool up = closed ? outward.y > 0.35f : true;
        if (!up) {
            flush();
            continue;
        }
        // Neighbouring segments share a point, so the start is added only when a run begins.
        if (run.empty()) run.push_back(view.ToScreen(a));
        run.push_back(view.ToScreen(b));
    }
    // Draws the last run and leaves the shared buffer empty for the next call.
    flush();
}

}  // namespace fb
