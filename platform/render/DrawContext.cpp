/*
 * Intersects pixel rectangles and turns the single-string text calls into calls with one run.
 */
#include "platform/render/DrawContext.h"

#include <algorithm>

namespace fb {

PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.Right(), b.Right()), y1 = std::min(a.Top(), b.Top());
    // Rectangles that do not meet would give a negative size: x spans 0 to 10 and 15 to 20 give 10
    // - 15, clamped to 0.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

TextSize DrawContext::MeasureText(std::string_view utf8, const TextStyle& style) {
    TextRun run{std::string(utf8), Color{}};
    return MeasureText(std::span<const TextRun>(&run, 1), style);
}

void DrawContext::DrawText(std::string_view utf8, Vec2 topLeft, const TextStyle& style, Color color) {
    // The span points at this local run, so it is valid only during the call.
    TextRun run{std::string(utf8), color};
    DrawText(std::span<const TextRun>(&run, 1), topLeft, style);
}

}  // namespace fb
