#pragma once
// How a collider describes its outline to the physics world. A collider gives its
// points in its own object's space; the frame maps them into the space of the body
// it is attached to (object scale included, since bodies themselves are rigid).

#include <algorithm>
#include <vector>

#include "platform/base/Math.h"

namespace fb {

struct ShapeFrame {
    Vec2 origin;
    Vec2 ex{1, 0};
    Vec2 ey{0, 1};

    Vec2 Map(Vec2 p) const { return origin + ex * p.x + ey * p.y; }
    // Radii grow with the larger of the two axis scales.
    float RadiusScale() const { return std::max(ex.Length(), ey.Length()); }
    bool operator==(const ShapeFrame&) const = default;
};

class ShapeSink {
public:
    virtual ~ShapeSink() = default;
    virtual void Circle(Vec2 center, float radius) = 0;
    // Any simple polygon, convex or not, in either winding.
    virtual void Polygon(const std::vector<Vec2>& points) = 0;
    // A line through the points. Open lines collide on both sides; loops collide
    // from outside.
    virtual void Chain(const std::vector<Vec2>& points, bool loop) = 0;
};

}  // namespace fb
