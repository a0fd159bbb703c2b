/*
 * Places one block of text at its object's position, sized in world units. WorldSize and Bounds
 * measure at a fixed 64 pixels per em and scale down, so their results do not depend on the zoom.
 * Draw instead measures at the real screen size, so that its alignment matches the glyphs it
 * draws.
 */
#include "platform/render/TextRenderer.h"

#include <cmath>

namespace fb {
namespace {

// Sizes in the world are measured at this many pixels per em, then scaled.
constexpr float kMeasureEm = 64.0f;

TextAlign ToAlign(TextAlignment a) {
    return a == TextAlignment::Left ? TextAlign::Left : a == TextAlignment::Right ? TextAlign::Right : TextAlign::Center;
}

}  // namespace

const TypeInfo& TextRenderer::StaticType() {
    static const TypeInfo type = [] {
        auto b = TypeInfo::Define<TextRenderer>("TextRenderer");
        AddRendererFields(b)
            .Field("text", &TextRenderer::text)
            .Field("size", &TextRenderer::size)
            .Enum("alignment", &TextRenderer::alignment, "TextAlignments", {{"Left", 0}, {"Center", 1}, {"Right", 2}})
            .Field("bold", &TextRenderer::bold);
        return TypeInfo(b);
    }();
    return type;
}

Vec2 TextRenderer::WorldSize() const {
    if (text.empty() || size <= 0) return {};
    TextStyle style;
    style.pixelSize = kMeasureEm;
    style.bold = bold;
    TextSize s = MeasureText(text, style);
    // At size 0.5 the factor is 1/128, so a block measured as 320 by 80 pixels is 2.5 by 0.625
    // units.
    return Vec2{s.width, s.height} * (size / kMeasureEm);
}

Box2 TextRenderer::Bounds() const {
    Vec3 scale = Object().LossyScale();
    Vec2 ws = WorldSize();
    Vec2 half{ws.x * 0.5f * std::fabs(scale.x), ws.y * 0.5f * std::fabs(scale.y)};
    Vec2 pos = Object().Position().xy();
    // The position is the text's anchor but the box is given by its centre, so left-aligned text
    // moves the centre half a width to the right.
    if (alignment == TextAlignment::Left) pos.x += half.x;
    if (alignment == TextAlignment::Right) pos.x -= half.x;
    return {pos, half};
}

void TextRenderer::Draw(const RenderView& view) {
    if (text.empty() || color.a <= 0) return;
    float scale = std::fabs(Object().LossyScale().y);
    TextStyle style;
    style.pixelSize = size * scale * view.pixelsPerUnit;
    if (style.pixelSize < 1.0f) return;
    style.bold = bold;
    style.align = ToAlign(alignment);
    TextRun run{text, color};
    std::span<const TextRun> runs(&run, 1);
    // Uses the same runs and style as the DrawText call. With the anchor at 300 and a width of
    // 120, the left edge is 300, 240 or 180 for left, centre or right.
    TextSize s = view.draw.MeasureText(runs, style);
    Vec2 anchor = view.ToScreen(Object().Position().xy());
    float left = anchor.x;
    if (alignment == TextAlignment::Center) left -= s.width * 0.5f;
    if (alignment == TextAlignment::Right) left -= s.width;
    view.draw.DrawText(runs, {left, anchor.y + s.height * 0.5f}, style);
}

}  // namespace fb
