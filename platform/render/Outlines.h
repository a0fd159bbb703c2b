#pragma once
// Shapes as outlines in target pixels: the common step of both backends. The
// software target fills outlines by coverage; the window triangulates them for
// the GPU (fans for convex outlines, ear clipping for concave ones, a strip for
// rings) and adds a one-pixel fading rim for smooth edges.

#include <cstddef>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/DrawContext.h"

namespace fb {

enum class OutlineKind { Convex, Simple, Ring };

// A set of outlines filled together in one colour (their union).
class OutlineSet {
public:
    struct Entry {
        OutlineKind kind;
        size_t begin, end;            // points
        size_t innerBegin, innerEnd;  // rings: the hole, with as many points as the outside
    };
    void Clear() {
        points.clear();
        entries.clear();
    }
    bool Empty() const { return entries.empty(); }

    void AddPolygon(std::span<const Vec2> pts, OutlineKind kind);
    // Segment count chosen from the size in pixels.
    void AddEllipse(Vec2 center, Vec2 radii);
    void AddRoundedRect(Vec2 min, Vec2 max, float radius);
    // The band between a rounded rectangle and the same one shrunk by `width`.
    void AddRoundedRectRing(Vec2 min, Vec2 max, float radius, float width);
    // A polyline: one piece per segment and a bevel at each bend (closed lines
    // of one width become a ring instead).
    void AddStroke(std::span<const Vec2> pts, float startWidth, float endWidth, bool closed);
    // The band `width` wide centred on a closed outline, as a ring (mitred corners).
    void AddClosedStroke(std::span<const Vec2> pts, float width);

    std::vector<Vec2> points;
    std::vector<Entry> entries;

private:
    void AppendRoundedRect(Vec2 min, Vec2 max, float radius, int perCorner);
    void AddDisc(Vec2 center, float radius);
};

// Segments for a circle of this radius in pixels.
int CircleSegments(float radiusPixels);
// Points of a unit circle (anticlockwise from +x), cached per segment count.
const std::vector<Vec2>& UnitCircle(int segments);
float SignedArea(std::span<const Vec2> pts);
// Triangle indices for a simple polygon (either winding); a fan when clipping fails.
void Triangulate(std::span<const Vec2> pts, std::vector<int>& indices);

}  // namespace fb
