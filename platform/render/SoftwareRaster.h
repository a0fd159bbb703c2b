#pragma once
// Filling shapes straight into 32-bit ARGB pixels for the software target. SDL's
// own software triangle path allocates per triangle and was several times too
// slow for a full scene, so outlines are filled here by signed-area coverage:
// one pass over the shape's box gives exact anti-aliased edges for convex and
// concave outlines alike. Coordinates are pixels with y down (SDL's rows).

#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/DrawContext.h"

namespace fb {

struct PixelBuffer {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0;  // in pixels
};

// Half-open pixel rectangle [x0, x1) x [y0, y1).
struct IntRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

class SoftwareRaster {
public:
    // Fills the union of closed outlines (any winding; overlaps count once).
    void FillOutlines(const PixelBuffer& target, IntRect clip, std::span<const std::span<const Vec2>> outlines,
                      Color color);
    void FillOutline(const PixelBuffer& target, IntRect clip, std::span<const Vec2> outline, Color color);
    // One triangle with colours blended across it; no edge fade.
    void FillTriangle(const PixelBuffer& target, IntRect clip, const DrawVertex& a, const DrawVertex& b,
                      const DrawVertex& c);

private:
    void AccumulateLine(Vec2 p0, Vec2 p1, int width, int height);

    // The cells [x0, x1] of a row that an edge wrote to; between them the
    // coverage holds still, so those stretches are filled as runs.
    struct Cells {
        int y, x0, x1;
    };
    std::vector<float> area_;
    std::vector<Cells> cells_;
    std::vector<int> rowStart_;
    std::vector<Cells> byRow_;
    std::vector<int> scratchStart_;
    std::vector<Vec2> clipped_;
    std::vector<Vec2> scratch_;
};

}  // namespace fb
