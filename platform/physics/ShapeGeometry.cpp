/*
 * Cleans outlines and splits them into triangles, working on plain point lists without any Box2D
 * types. The sign of the cross product drives most of it: it gives the winding, tells convex
 * corners from reflex ones and decides whether a point lies in a triangle.
 */
#include "platform/physics/ShapeGeometry.h"

#include <algorithm>
#include <cmath>

namespace fb::geometry {
namespace {
float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Needs a, b, c anticlockwise, since the point must lie on the left of all three edges.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    // Points on an edge count as inside, so a reflex vertex touching the ear blocks it.
    return Cross(b - a, p - a) >= 0 && Cross(c - b, p - b) >= 0 && Cross(a - c, p - c) >= 0;
}
}  // namespace

// The modulo closes the loop from the last point to the first. A unit square listed anticlockwise
// gives 2.
float SignedArea2(const std::vector<Vec2>& points) {
    float sum = 0;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) sum += Cross(points[i], points[(i + 1) % n]);
    return sum;
}

std::vector<Vec2> Weld(const std::vector<Vec2>& points, float minDistance, bool loop) {
    std::vector<Vec2> out;
    const float min2 = minDistance * minDistance;
    for (Vec2 p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        // Measured from the last point kept, not the last one read, so a run of close points
        // cannot vanish whole: with distance 1, x = 0, 0.6, 1.2 keeps 0 and 1.2.
        if (!out.empty() && (p - out.back()).LengthSquared() < min2) continue;
        out.push_back(p);
    }
    if (loop) {
        while (out.size() > 1 && (out.back() - out.front()).LengthSquared() < min2) out.pop_back();
    }
    return out;
}

bool IsConvex(const std::vector<Vec2>& points) {
    const size_t n = points.size();
    if (n < 3) return false;
    int sign = 0;
    for (size_t i = 0; i < n; ++i) {
        float c = Cross(points[(i + 1) % n] - points[i], points[(i + 2) % n] - points[(i + 1) % n]);
        // Straight corners have no turn and do not count; an outline made only of them leaves
        // `sign` at 0 and is not convex.
        if (c == 0) continue;
        int s = c > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return sign != 0;
}

std::vector<std::array<Vec2, 3>> Triangulate(std::vector<Vec2> points, float minArea) {
    std::vector<std::array<Vec2, 3>> out;
    if (points.size() < 3) return out;
    // The ear tests below rely on anticlockwise order, where a positive cross product means a
    // convex corner.
    if (SignedArea2(points) < 0) std::reverse(points.begin(), points.end());
    std::vector<size_t> idx(points.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    size_t guard = 0;
    while (idx.size() > 3 && guard++ < points.size() * points.size()) {
        bool clipped = false;
        const size_t n = idx.size();
        for (size_t i = 0; i < n; ++i) {
            Vec2 a = points[idx[(i + n - 1) % n]], b = points[idx[i]], c = points[idx[(i + 1) % n]];
            if (Cross(b - a, c - b) <= 0) continue;  // reflex or straight: not an ear
            bool blocked = false;
            for (size_t j = 0; j < n && !blocked; ++j) {
                size_t k = idx[j];
                if (k == idx[(i + n - 1) % n] || k == idx[i] || k == idx[(i + 1) % n]) continue;
                blocked = InTriangle(points[k], a, b, c);
            }
            if (blocked) continue;
            // An ear that is too thin yields no triangle but still leaves the outline, so clipping
            // moves on. A square gives one ear here, and its last three corners form the second
            // triangle after the loop.
            if (std::fabs(Cross(b - a, c - a)) * 0.5f >= minArea) out.push_back({a, b, c});
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) {
            // Self-touching or degenerate outline: drop a straight vertex and go on.
            idx.erase(idx.begin());
        }
    }
    if (idx.size() == 3) {
        Vec2 a = points[idx[0]], b = points[idx[1]], c = points[idx[2]];
        if (std::fabs(Cross(b - a, c - a)) * 0.5f >= minArea) out.push_back({a, b, c});
    }
    return out;
}

}  // namespace fb::geometry
