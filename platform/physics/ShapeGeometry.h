#pragma once
// Plane geometry the physics world needs before it hands outlines to Box2D:
// dropping points that lie on top of each other, convexity, winding and splitting
// concave polygons into triangles.

#include <array>
#include <vector>

#include "platform/base/Math.h"

namespace fb::geometry {

// Twice the signed area: positive for anticlockwise points.
float SignedArea2(const std::vector<Vec2>& points);
// Drops points closer than `minDistance` to the point kept before them (and, for
// loops, the last point when it lies on the first).
std::vector<Vec2> Weld(const std::vector<Vec2>& points, float minDistance, bool loop);
bool IsConvex(const std::vector<Vec2>& points);
// Ear clipping of a simple polygon; triangles come out anticlockwise. Triangles too
// thin to matter are left out.
std::vector<std::array<Vec2, 3>> Triangulate(std::vector<Vec2> points, float minArea);

}  // namespace fb::geometry
