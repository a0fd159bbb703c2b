#pragma once
// Ground as a filled path with a lighter top edge. A closed path is filled as a
// polygon; an open one is a ground line filled down to `bottom` (local y). The
// lighter edge runs along the parts that face upwards. PathBounds() is the
// smallest box around the path's points in the path's own coordinates.

#include <vector>

#include "platform/render/Renderer.h"

namespace fb {

class TerrainPath : public Renderer {
public:
    static const TypeInfo& StaticType();
    TerrainPath();

    std::vector<Vec2> points;  // local
    bool closed = true;
    float bottom = -10;        // open paths: where the fill ends, local y
    Color edgeColor{0, 0, 0, 0};  // alpha 0: a lighter shade of `color`
    float edgeWidth = 0.25f;   // world units; 0: no edge

    Box2 PathBounds() const;
    Box2 Bounds() const override;
    void Draw(const RenderView& view) override;
    // The edge colour actually drawn.
    Color EdgeColor() const;

private:
    void FillOutline(std::vector<Vec2>& out) const;
};

}  // namespace fb
