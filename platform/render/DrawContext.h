#pragma once
// Screen-space drawing in pixels, bottom-left origin, y up, as everywhere in the
// engine (only the SDL adapter flips y). The world renderers and the UI canvas
// both draw through this. Free of SDL so that any folder can include it cheaply.
//
// Colours carry alpha and blend over what is already drawn. Shapes are
// anti-aliased at their edges (a one-pixel fade) unless noted otherwise.

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/Math.h"

namespace fb {

// A rectangle in pixels: the bottom-left corner and the size.
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr float Right() const { return x + w; }
    constexpr float Top() const { return y + h; }
    constexpr Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    constexpr bool Empty() const { return w <= 0 || h <= 0; }
    constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    constexpr bool operator==(const PixelRect&) const = default;
};
// The overlap of two rectangles (empty, with w or h 0, when they do not meet).
PixelRect Intersect(const PixelRect& a, const PixelRect& b);

// One corner of a triangle for FillTriangles; colours blend across the triangle.
struct DrawVertex {
    Vec2 position;
    Color color;
};

enum class TextAlign { Left, Center, Right };

// A stretch of text in one colour; a label with colour tags is a list of runs.
struct TextRun {
    std::string text;  // UTF-8; "\n" breaks the line
    Color color;
};

struct TextStyle {
    float pixelSize = 16;               // the font's em size in pixels (DejaVu Sans)
    bool bold = false;
    TextAlign align = TextAlign::Left;  // of each line within the block
    float wrapWidth = 0;                // > 0: break lines at spaces to fit this width
    float lineSpacing = 1.0f;           // a multiple of the font's line height
};

struct TextSize {
    float width = 0;       // the widest line
    float height = 0;      // all lines
    float lineHeight = 0;  // one line, with lineSpacing applied
    int lines = 0;
};

class DrawContext {
public:
    virtual ~DrawContext() = default;

    // The target's size in pixels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;

    // Shapes.
    virtual void FillRect(const PixelRect& rect, Color color) = 0;
    virtual void FillRoundedRect(const PixelRect& rect, float radius, Color color) = 0;
    virtual void FillEllipse(Vec2 center, Vec2 radii, Color color) = 0;
    void FillCircle(Vec2 center, float radius, Color color) { FillEllipse(center, {radius, radius}, color); }
    // A simple polygon: convex or concave, either winding, no crossing edges.
    virtual void FillPolygon(std::span<const Vec2> points, Color color) = 0;
    // The same for a polygon known to be convex (cheaper on the window's renderer).
    virtual void FillConvexPolygon(std::span<const Vec2> points, Color color) = 0;
    // A line of `startWidth` at the first point narrowing or widening to `endWidth`
    // at the last; `closed` joins the last point back to the first.
    virtual void StrokePolyline(std::span<const Vec2> points, float startWidth, float endWidth, Color color,
                                bool closed = false) = 0;
    void StrokePolyline(std::span<const Vec2> points, float width, Color color, bool closed = false) {
        StrokePolyline(points, width, width, color, closed);
    }
    // The outline of a rounded rectangle, `width` pixels wide, inside the rectangle.
    virtual void StrokeRoundedRect(const PixelRect& rect, float radius, float width, Color color) = 0;
    // Raw triangles, three vertices each (no edge fade).
    virtual void FillTriangles(std::span<const DrawVertex> vertices) = 0;

    // Images by name: "Name" is content/images/Name.png, "Flags/xx" a flag of that
    // folder. The tint multiplies the image's colours and alpha.
    // False (and size 0) for an image that does not exist or cannot be read.
    virtual bool ImageSize(std::string_view name, Vec2& size) = 0;
    virtual void DrawImage(std::string_view name, const PixelRect& dest, Color tint = {}) = 0;
    // An image on any quadrilateral: the corners take the image's bottom-left,
    // bottom-right, top-right and top-left corners (rotated or mirrored images).
    virtual void DrawImageQuad(std::string_view name, const std::array<Vec2, 4>& corners, Color tint = {}) = 0;

    // Text. The block's top-left corner is given; lines go downwards.
    virtual TextSize MeasureText(std::span<const TextRun> runs, const TextStyle& style) = 0;
    virtual void DrawText(std::span<const TextRun> runs, Vec2 topLeft, const TextStyle& style) = 0;
    TextSize MeasureText(std::string_view utf8, const TextStyle& style);
    void DrawText(std::string_view utf8, Vec2 topLeft, const TextStyle& style, Color color);

    // Clipping: drawing is limited to the overlap of every rectangle pushed.
    virtual void PushClip(const PixelRect& rect) = 0;
    virtual void PopClip() = 0;
};

// Something drawn after the world each frame (the UI canvas).
using Painter = std::function<void(DrawContext&)>;

// Measures text without any renderer (layout before the first frame, headless tests);
// the same figures as DrawContext::MeasureText.
TextSize MeasureText(std::span<const TextRun> runs, const TextStyle& style);
TextSize MeasureText(std::string_view utf8, const TextStyle& style);
// Where the caret in front of byte `offset` of a one-line text goes, in pixels from the
// text's left edge: beside that character wherever the bidirectional order has put it.
float TextCaretX(std::string_view utf8, const TextStyle& style, size_t offset);
// Text from outside (a player's name) set among words of ours, so that its own direction
// neither turns the words around it nor is turned by them: a name that holds right-to-left
// letters comes back between a first-strong isolate and its pop (U+2068 ... U+2069), which
// the layout obeys and never draws; any other text comes back as it is.
std::string IsolateDirection(std::string_view utf8);

}  // namespace fb
