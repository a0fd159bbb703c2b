/*
 * Builds outlines for circles, rounded rectangles, polygons and strokes, and cuts polygons into
 * triangles. The Add methods append to one shared point array and record index ranges in entries,
 * so the array may grow without spoiling earlier entries. A convex entry has one range, a ring a
 * second one for its hole. A stroke may become several overlapping entries. Triangulate stands
 * apart: it uses no shared state and returns indices into the caller's points.
 */
#include "platform/render/Outlines.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace fb {

// The count grows with the square root of the radius, which keeps the gap between chord and arc
// near 0.3 pixels: radius 100 gives 40 segments. The limits take over below radius 4 and above
// 576.
int CircleSegments(float radiusPixels) {
    // A radius of any size (or none) gives a count in range: a circle of a billion pixels still has 96.
    int n = SaturatingInt(std::ceil(std::sqrt(std::max(radiusPixels, 0.0f)) * 4.0f));
    return Clamp(n, 8, 96);
}

// Points run anticlockwise from angle 0, without repeating the first at the end. Map nodes never
// move, so a returned reference stays valid while other sizes are added. The map has no lock:
// calls must not overlap between threads.
const std::vector<Vec2>& UnitCircle(int segments) {
    static std::map<int, std::vector<Vec2>> circles;
    auto it = circles.find(segments);
    if (it != circles.end()) return it->second;
    std::vector<Vec2> pts(static_cast<size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        pts[static_cast<size_t>(i)] = {std::cos(a), std::sin(a)};
    }
    return circles.emplace(segments, std::move(pts)).first->second;
}

float SignedArea(std::span<const Vec2> pts) {
    // Summed in double because large products nearly cancel when a small shape lies far from the
    // origin. Anticlockwise points give a positive area, no points give 0.
    double a = 0;
    for (size_t i = 0, n = pts.size(); i < n; ++i) {
        Vec2 p = pts[i], q = pts[(i + 1) % n];
        a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return static_cast<float>(a * 0.5);
}

// Neither winding nor convexity is checked here; the caller must pass the kind that fits the
// points.
void OutlineSet::AddPolygon(std::span<const Vec2> pts, OutlineKind kind) {
    if (pts.size() < 3) return;
    size_t b = points.size();
    points.insert(points.end(), pts.begin(), pts.end());
    entries.push_back({kind, b, points.size(), 0, 0});
}

void OutlineSet::AddEllipse(Vec2 center, Vec2 radii) {
    if (radii.x <= 0 || radii.y <= 0) return;
    // The longer radius sets the count, so a flat ellipse stays smooth along its long side.
    const auto& unit = UnitCircle(CircleSegments(std::max(radii.x, radii.y)));
    size_t b = points.size();
    for (Vec2 u : unit) points.push_back({center.x + u.x * radii.x, center.y + u.y * radii.y});
    entries.push_back({OutlineKind::Convex, b, points.size(), 0, 0});
}

// Appends points only; the caller records the entry. Square corners give 4 points, round ones 4 *
// (perCorner + 1). The radius is held to half the shorter side: 30 on a 100 by 20 rectangle
// becomes 10.
void OutlineSet::AppendRoundedRect(Vec2 min, Vec2 max, float radius, int perCorner) {
    float w = max.x - min.x, h = max.y - min.y;
    radius = std::clamp(radius, 0.0f, std::min(w, h) * 0.5f);
    if (radius <= 0.01f) {
        points.insert(points.end(), {min, {max.x, min.y}, max, {min.x, max.y}});
        return;
    }
    const Vec2 centers[4] = {{max.x - radius, min.y + radius},
                             {max.x - radius, max.y - radius},
                             {min.x + radius, max.y - radius},
                             {min.x + radius, min.y + radius}};
    // Corners go anticlockwise from the bottom right, each arc starting 90 degrees after the last.
    // Both arc ends are included, so the straight sides appear between one corner's last point and
    // the next one's first.
    for (int c = 0; c < 4; ++c) {
        float start = -0.5f * kPi + static_cast<float>(c) * 0.5f * kPi;
        for (int i = 0; i <= perCorner; ++i) {
            float a = start + 0.5f * kPi * static_cast<float>(i) / static_cast<float>(perCorner);
            points.push_back({centers[c].x + std::cos(a) * radius, centers[c].y + std::sin(a) * radius});
        }
    }
}

void OutlineSet::AddRoundedRect(Vec2 min, Vec2 max, float radius) {
    if (max.x <= min.x || max.y <= min.y) return;
    size_t b = points.size();
    AppendRoundedRect(min, max, radius, std::max(2, CircleSegments(radius) / 4));
    entries.push_back({OutlineKind::Convex, b, points.size(), 0, 0});
}

void OutlineSet::AddRoundedRectRing(Vec2 min, Vec2 max, float radius, float width) {
    if (max.x <= min.x || max.y <= min.y || width <= 0) return;
    // Beyond half the shorter side the hole would turn inside out; at the limit it shrinks to a
    // line or a point.
    width = std::min(width, std::min(max.x - min.x, max.y - min.y) * 0.5f);
    int perCorner = std::max(2, CircleSegments(radius) / 4);
    size_t b = points.size();
    AppendRoundedRect(min, max, radius, perCorner);
    size_t e = points.size();
    // The hole keeps the corner centres, so both outlines have the same point count.
    Vec2 inMin{min.x + width, min.y + width}, inMax{max.x - width, max.y - width};
    float r = std::clamp(radius, 0.0f, std::min(max.x - min.x, max.y - min.y) * 0.5f);
    // The radius clamp and this threshold must match AppendRoundedRect, or one outline could get 4
    // points and the other a full set of arcs.
    if (r <= 0.01f) {
        points.insert(points.end(), {inMin, {inMax.x, inMin.y}, inMax, {inMin.x, inMax.y}});
    } else {
        float inner = std::max(0.0f, r - width);
        const Vec2 centers[4] = {{max.x - r, min.y + r}, {max.x - r, max.y - r}, {min.x + r, max.y - r},
                                 {min.x + r, min.y + r}};
        for (int c = 0; c < 4; ++c) {
            float start = -0.5f * kPi + static_cast<float>(c) * 0.5f * kPi;
            for (int i = 0; i <= perCorner; ++i) {
                float a = start + 0.5f * kPi * static_cast<float>(i) / static_cast<float>(perCorner);
                Vec2 p{centers[c].x + std::cos(a) * inner, centers[c].y + std::sin(a) * inner};
                // With a stroke wider than the radius, the inner arc shrinks to the corner centre,
                // which lies outside the hole, and the clamp moves it to the hole's corner. For a
                // 100 by 100 rectangle at the origin, radius 4 and width 10, (96, 4) becomes (90,
                // 10).
                p.x = std::clamp(p.x, inMin.x, inMax.x);
                p.y = std::clamp(p.y, inMin.y, inMax.y);
                points.push_back(p);
            }
        }
    }
    entries.push_back({OutlineKind::Ring, b, e, e, points.size()});
}

void OutlineSet::AddDisc(Vec2 center, float radius) {
    if (radius <= 0.05f) return;
    // Half a circle's usual count is used, but at least 8: radius 100 gives 20 points.
    const auto& unit = UnitCircle(std::max(8, CircleSegments(radius) / 2));
    size_t b = points.size();
    for (Vec2 u : unit) points.push_back(center + u * radius);
    entries.push_back({OutlineKind::Convex, b, points.size(), 0, 0});
}

// Makes one ring in which point i of the first outline pairs with point i of the second. The
// normals point to the right of travel, so the first outline is the outer one for anticlockwise
// points.
void OutlineSet::AddClosedStroke(std::span<const Vec2> pts, float width) {
    size_t n = pts.size();
    if (n < 3 || width <= 0) return;
    float half = width * 0.5f;
    size_t b = points.size();
    points.resize(b + 2 * n);
    for (size_t i = 0; i < n; ++i) {
        Vec2 prev = pts[(i + n - 1) % n], cur = pts[i], next = pts[(i + 1) % n];
        Vec2 d0 = (cur - prev).Normalized(), d1 = (next - cur).Normalized();
        Vec2 n0{d0.y, -d0.x}, n1{d1.y, -d1.x};
        Vec2 m = (n0 + n1).Normalized();
        // Where the path turns straight back the two normals cancel, so the next segment's normal
        // stands in.
        if (m == Vec2{}) m = n1;
        // Sharp corners would throw the miter far out; cut it at twice the width.
        float len = half / std::max(0.5f, Dot(m, n1));
        // The dot product is the cosine of half the turn. For width 2, a right-angle bend gives a
        // length of 1.41; from a turn of 120 degrees on, the floor of 0.5 holds it at 2.
        points[b + i] = cur + m * len;
        points[b + n + i] = cur - m * len;
    }
    entries.push_back({OutlineKind::Ring, b, b + n, b + n, b + 2 * n});
}

// A closed stroke of even width becomes a single ring. Anything else is built from one quad per
// segment plus separate joins, which overlap the quads.
void OutlineSet::AddStroke(std::span<const Vec2> pts, float startWidth, float endWidth, bool closed) {
    size_t n = pts.size();
    if (n < 2) return;
    if (closed && n >= 3 && startWidth == endWidth) {
        AddClosedStroke(pts, startWidth);
        return;
    }
    size_t segments = closed ? n : n - 1;
    // Widths vary along the length, as a trail narrows.
    std::vector<float> along(n, 0.0f);
    // Distance from the first point, so that width follows length and not point count. A closed
    // 3-4-5 triangle has 0, 3, 7 and total 12; narrowing from 12 to 0, its corners get 12, 9 and
    // 5.
    for (size_t i = 1; i < n; ++i) along[i] = along[i - 1] + Distance(pts[i - 1], pts[i]);
    float total = along[n - 1] + (closed ? Distance(pts[n - 1], pts[0]) : 0.0f);
    auto widthAt = [&](float s) { return total > 0 ? Lerp(startWidth, endWidth, s / total) : startWidth; };
    for (size_t i = 0; i < segments; ++i) {
        Vec2 a = pts[i], b = pts[(i + 1) % n];
        Vec2 d = (b - a).Normalized();
        // A repeated point gives a segment no direction, hence no quad.
        if (d == Vec2{}) continue;
        float wa = widthAt(along[i]) * 0.5f;
        // The closing segment ends at the total length, not at the first point's 0, so it reaches
        // endWidth.
        float wb = widthAt(i + 1 < n ? along[i + 1] : total) * 0.5f;
        Vec2 nrm{-d.y, d.x};
        Vec2 quad[4] = {a - nrm * wa, b - nrm * wb, b + nrm * wb, a + nrm * wa};
        if (SignedArea(quad) < 0) std::reverse(quad, quad + 4);
        AddPolygon(quad, OutlineKind::Convex);
    }
    // Bevel joins: the wedge on the outer side of each bend.
    size_t firstJoin = closed ? 0 : 1, lastJoin = closed ? n : n - 1;
    // An open line has no join at its two ends; a closed one is joined at every point.
    for (size_t i = firstJoin; i < lastJoin; ++i) {
        Vec2 p = pts[i], prev = pts[(i + n - 1) % n], next = pts[(i + 1) % n];
        Vec2 d0 = (p - prev).Normalized(), d1 = (next - p).Normalized();
        if (d0 == Vec2{} || d1 == Vec2{}) continue;
        float turn = d0.x * d1.y - d0.y * d1.x;
        // Doubling straight back also has a turn near 0, but its dot product is negative, so it
        // goes on to the hairpin case.
        if (std::fabs(turn) < 1e-4f && Dot(d0, d1) > 0) continue;  // straight on
        float w = widthAt(along[i]) * 0.5f;
        float side = turn > 0 ? -1.0f : 1.0f;  // the outside of the bend
        Vec2 n0{-d0.y * side, d0.x * side}, n1{-d1.y * side, d1.x * side};
        // Past a 120 degree turn the wedge's outer edge would come closer to the point than half
        // of w, leaving a blunt tip.
        if (Dot(d0, d1) < -0.5f) {
            AddDisc(p, w);  // a hairpin: round it
            continue;
        }
        // Fills the gap between the outer corners of two quads. Going right, then up at (10, 0)
        // with w = 1, it is (10, 0), (10, -1), (11, 0).
        Vec2 wedge[3] = {p, p + n0 * w, p + n1 * w};
        if (SignedArea(wedge) < 0) std::swap(wedge[1], wedge[2]);
        AddPolygon(wedge, OutlineKind::Convex);
    }
}

namespace {

// Twice the signed area of the triangle; positive when b lies left of the line from o to a.
float Cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Works for either winding, since only mixed signs mean outside. A point on an edge counts as
// inside and so blocks an ear.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    float d1 = Cross(a, b, p), d2 = Cross(b, c, p), d3 = Cross(c, a, p);
    bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

}  // namespace

void Triangulate(std::span<const Vec2> pts, std::vector<int>& indices) {
    indices.clear();
    int n = static_cast<int>(pts.size());
    if (n < 3) return;
    std::vector<int> v(static_cast<size_t>(n));
    bool ccw = SignedArea(pts) > 0;
    // Clockwise input is walked backwards, so a positive turn means a convex corner in both cases.
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = ccw ? i : n - 1 - i;
    // Walk round the outline clipping ears; a full lap without one means the
    // outline crosses itself.
    size_t i = 0, misses = 0;
    while (v.size() > 3 && misses < v.size()) {
        size_t m = v.size();
        i %= m;
        int ia = v[(i + m - 1) % m], ib = v[i], ic = v[(i + 1) % m];
        Vec2 a = pts[static_cast<size_t>(ia)], b = pts[static_cast<size_t>(ib)], c = pts[static_cast<size_t>(ic)];
        float turn = Cross(a, b, c);
        if (std::fabs(turn) < 1e-6f) {  // a point on a straight stretch adds no triangle
            // The next corner slides into position i, so i stays; the modulo above wraps it if the
            // last one was removed.
            v.erase(v.begin() + static_cast<long>(i));
            misses = 0;
            continue;
        }
        bool ear = turn > 0;  // a reflex corner is no ear
        for (size_t j = 0; j < m && ear; ++j) {
            int k = v[j];
            if (k == ia || k == ib || k == ic) continue;
            if (InTriangle(pts[static_cast<size_t>(k)], a, b, c)) ear = false;
        }
        if (ear) {
            indices.insert(indices.end(), {ia, ib, ic});
            v.erase(v.begin() + static_cast<long>(i));
            // Steps back to the previous corner, whose neighbour has just changed and which may
            // now be an ear.
            if (i > 0) --i;
            misses = 0;
        } else {
            ++i;
            ++misses;
        }
    }
    // The last three corners need no ear test. An anticlockwise square gives {3, 0, 1} from the
    // loop and {1, 2, 3} here.
    if (v.size() == 3) {
        indices.insert(indices.end(), {v[0], v[1], v[2]});
    } else if (v.size() > 3) {
        // Crossing edges: fill what is left as a fan rather than drop it.
        for (size_t i = 1; i + 1 < v.size(); ++i) indices.insert(indices.end(), {v[0], v[i], v[i + 1]});
    }
}

}  // namespace fb
