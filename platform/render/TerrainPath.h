#pragma once
// Ground as a filled path with a lighter top edge. A closed path is filled as a
// polygon; an open one is a ground line filled down to `bottom` (local y). The
// lighter edge runs along the parts that face upwards. PathBounds() is the
// smallest box around the path's points in the path's own coordinates.
//
// An open path with `fillsView` is a backdrop band (the hills behind a level): its
// line goes on past both ends, mirrored end over end, as far as the view reaches, and
// its fill goes down past the view's bottom, so no zoom or window shape shows where it
// ends. ExtendedLine() is that line for a view.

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
    bool fillsView = false;    // open paths: a band that covers every view (above)

    Box2 PathBounds() const;
    Box2 Bounds() const override;
    void Draw(const RenderView& view) override;
    // The edge colour actually drawn.
    Color EdgeColor() const;
    // The line of a `fillsView` band reaching over local x from `left` to `right`: the
    // points, then their mirror image about the last point, then the points again, and
    // so on both ways. At most kMaxBandTiles copies; past that (a path far narrower
    // than the view) the ends go on level.
    std::vector<Vec2> ExtendedLine(float left, float right) const;
    static constexpr int kMaxBandTiles = 64;

private:
    void FillOutline(std::vector<Vec2>& out) const;
    // The fill and the line of a band for this view, in local coordinates.
    void BandOutline(const RenderView& view, std::vector<Vec2>& fill, std::vector<Vec2>& line) const;
};

}  // namespace fb
