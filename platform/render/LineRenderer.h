#pragma once
// A polyline with a width that runs from `startWidth` at the first point to
// `endWidth` at the last (world units), in world space or in its object's
// space. Points can be set all at once or one by one.

#include <vector>

#include "platform/render/Renderer.h"

namespace fb {

class LineRenderer : public Renderer {
public:
    static const TypeInfo& StaticType();

    std::vector<Vec3> positions;
    bool useWorldSpace = true;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    bool loop = false;

    int PositionCount() const { return static_cast<int>(positions.size()); }
    // New points start at the origin; extra points are dropped.
    void SetPositionCount(int count);
    // Ignored outside 0 .. PositionCount() - 1.
    void SetPosition(int index, Vec3 position);
    Vec3 GetPosition(int index) const;
    void SetPositions(std::vector<Vec3> points) { positions = std::move(points); }
    void SetWidth(float start, float end) {
        startWidth = start;
        endWidth = end;
    }

    Box2 Bounds() const override;
    void Draw(const RenderView& view) override;

private:
    void WorldPoints(std::vector<Vec2>& out) const;
};

}  // namespace fb
