#pragma once
// A flat shape or an image centred on its object: a box, a circle (an ellipse
// when the size is not square), a rounded box, a polygon of local points, or an
// image from content/images. The object's rotation and scale apply; colour
// (with alpha) fills the shape or tints the image; an optional outline gives a
// strong silhouette.

#include <cstdint>
#include <vector>

#include "platform/render/Renderer.h"

namespace fb {

enum class SpriteShape : int32_t { Box = 0, Circle = 1, RoundedBox = 2, Polygon = 3, Image = 4 };

class SpriteRenderer : public Renderer {
public:
    static const TypeInfo& StaticType();

    SpriteShape shape = SpriteShape::Box;
    Vec2 size{1, 1};             // world units before the object's scale
    float cornerRadius = 0.15f;  // rounded boxes, world units
    std::vector<Vec2> points;    // polygons, local
    ImageRef image;
    bool flipX = false;
    bool flipY = false;
    float outlineWidth = 0;      // world units; 0: none
    Color outlineColor{0.1f, 0.1f, 0.12f, 1};

    Box2 Bounds() const override;
    void Draw(const RenderView& view) override;

private:
    // The outline in local units, anticlockwise.
    void LocalOutline(float pixelsPerUnit, std::vector<Vec2>& out) const;
};

}  // namespace fb
