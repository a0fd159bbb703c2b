#pragma once
// One house advert: a card file content/ads/NAME.json with a title, a line of text,
// a picture made of our own shapes and images, and how long it shows:
//
//   {"title": "...", "text": "...", "duration": 5, "background": [r, g, b],
//    "picture": [{"shape": "rect", "at": [x, y], "size": [w, h], "radius": r, "color": [r, g, b, a]},
//                {"shape": "circle", "at": [x, y], "radius": r, "color": [...]},
//                {"shape": "polygon", "points": [[x, y], ...], "color": [...]},
//                {"shape": "image", "image": "Name", "at": [x, y], "size": [w, h]}]}
//
// Picture coordinates are fractions of a square box in the middle of the screen,
// y up. Drawing scales with the screen's height (720 pixels is 1).

#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/DrawContext.h"

namespace fb {

struct HouseAdShape {
    enum class Kind { Rect, Circle, Polygon, Image };
    Kind kind = Kind::Rect;
    Vec2 at;
    Vec2 size;
    float radius = 0;
    std::vector<Vec2> points;
    std::string image;
    Color color;
};

// Where the parts of a card go on a screen of `width` × `height` pixels.
struct HouseAdLayout {
    HouseAdLayout(int width, int height);
    float scale;
    PixelRect screen;
    PixelRect picture;
    PixelRect skip;
    Vec2 countdownCenter;
    float countdownRadius;
};

struct HouseAdCard {
    std::string file;
    std::string title;
    std::string text;
    float duration = 5;
    Color background{0.16f, 0.42f, 0.78f, 1};
    std::vector<HouseAdShape> picture;

    // Bounds of a card: what the picture box can show, at a frame rate.
    static constexpr size_t kMaxShapes = 256;
    static constexpr size_t kMaxPoints = 256;  // of one polygon

    // False with "FILE: what is wrong" for a file that is missing or not a card. Picture numbers
    // are fractions of the box, from -10 to 10; colours 0 to 1.
    static bool Load(const std::string& path, HouseAdCard& out, std::string& error);

    // The card at `elapsed` seconds: the countdown shows the whole seconds left,
    // the Skip button once `skipVisible`.
    void Paint(DrawContext& dc, float elapsed, bool skipVisible) const;
};

}  // namespace fb
