/*
 * Turns a card file into a HouseAdCard and draws it. Load reads the JSON, and the small readers
 * above it check one field each and throw CardError with the field's name; Load turns that into a
 * message that starts with the file. Paint takes its positions from HouseAdLayout, which the
 * backend also uses to test taps on Skip, so the drawn button and the one that reacts stay the
 * same rectangle.
 */
#include "platform/ads/HouseAdCard.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/data/JsonFile.h"
#include "platform/data/LoadContext.h"

namespace fb {
namespace {

using nlohmann::json;

// Carries the complaint without the file name, which Load puts in front. It does not derive from
// std::exception, so it needs its own catch there.
struct CardError {
    std::string what;
};

// Picture coordinates are fractions of the picture's box: a little past it is a bleed, far past
// it is a mistake (and a size the renderer would have to clip from millions of pixels).
constexpr double kMostFraction = 10;

float Number(const json& j, const std::string& field, double least = -kMostFraction, double most = kMostFraction) {
    if (!j.is_number()) throw CardError{field + " must be a number"};
    const double v = j.get<double>();
    // Written as a negated range so that a NaN, which fails every comparison, is refused as well.
    if (!(v >= least && v <= most)) {
        auto shown = [](double bound) {
            char text[32];
            // to_chars gives the shortest exact text, so the bound reads 10 and not 10.000000, and
            // 32 characters hold any double in that form.
            return std::string(text, std::to_chars(text, text + sizeof text, bound).ptr);
        };
        throw CardError{field + " must be between " + shown(least) + " and " + shown(most)};
    }
    return static_cast<float>(v);
}

Vec2 Pair(const json& j, const std::string& field) {
    if (!j.is_array() || j.size() != 2) throw CardError{field + " must be [x, y]"};
    return {Number(j[0], field), Number(j[1], field)};
}

Color ColorOf(const json& j, const std::string& field) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) throw CardError{field + " must be [r, g, b] or [r, g, b, a]"};
    // Alpha starts at 1, so a colour of three numbers is opaque.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) c[i] = Number(j[i], field, 0, 1);
    return {c[0], c[1], c[2], c[3]};
}

std::string Text(const json& card, const std::string& field) {
    auto it = card.find(field);
    if (it == card.end() || !it->is_string()) throw CardError{"\"" + field + "\" must be a text"};
    return it->get<std::string>();
}

// Reads one entry of the picture list; index goes into the messages so that the author of a card
// can find the bad shape. A "shape" that is present but not a text makes value() throw the
// library's own exception, which Load also catches.
HouseAdShape Shape(const json& j, size_t index) {
    const std::string at = "picture[" + std::to_string(index) + "]";
    if (!j.is_object()) throw CardError{at + " must be an object"};
    const std::string kind = j.value("shape", "");
    HouseAdShape s;
    s.color = j.contains("color") ? ColorOf(j["color"], at + ".color") : Color{};
    if (kind == "rect" || kind == "image") {
        s.kind = kind == "rect" ? HouseAdShape::Kind::Rect : HouseAdShape::Kind::Image;
        // A missing field becomes a JSON null here, which Pair refuses with its usual message, so
        // no separate check for presence is needed.
        s.at = Pair(j.value("at", json()), at + ".at");
        s.size = Pair(j.value("size", json()), at + ".size");
        if (kind == "rect" && j.contains("radius")) s.radius = Number(j["radius"], at + ".radius");
        if (kind == "image") {
            if (!j.contains("image") || !j["image"].is_string()) throw CardError{at + ".image must be a text"};
            s.image = j["image"].get<std::string>();
        }
    } else if (kind == "circle") {
        s.kind = HouseAdShape::Kind::Circle;
        s.at = Pair(j.value("at", json()), at + ".at");
        s.radius = Number(j.value("radius", json()), at + ".radius");
    } else if (kind == "polygon") {
        s.kind = HouseAdShape::Kind::Polygon;
        // value() returns a copy, and binding it to a const reference keeps that copy alive to the
        // end of this branch.
        const json& points = j.value("points", json());
        if (!points.is_array() || points.size() < 3 || points.size() > HouseAdCard::kMaxPoints) {
            throw CardError{at + ".points must hold 3 to " + std::to_string(HouseAdCard::kMaxPoints) + " points"};
        }
        for (const json& p : points) s.points.push_back(Pair(p, at + ".points"));
    } else {
        throw CardError{at + ".shape must be rect, circle, polygon or image"};
    }
    return s;
}

// Centres one line on a point. DrawText is given the upper left corner of the measured text, and y
// grows upwards, so half the height is added while half the width is taken away.
void Centred(DrawContext& dc, const std::string& text, Vec2 center, const TextStyle& style, Color color) {
    const TextSize size = dc.MeasureText(text, style);
    dc.DrawText(text, {center.x - size.width * 0.5f, center.y + size.height * 0.5f}, style, color);
}

}  // namespace

HouseAdLayout::HouseAdLayout(int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // The floor keeps sizes above zero on a tiny or zero-height window; it takes effect below 72
    // pixels.
    scale = std::max(h / 720.0f, 0.1f);
    screen = {0, 0, w, h};
    const float side = 300 * scale;
    // At 1280 by 720 the scale is 1, so the box is 300 pixels square with its corner at 490,
    // 159.6. The Skip button then starts at x 1066, which leaves 24 pixels to the right edge.
    picture = {w * 0.5f - side * 0.5f, h * 0.43f - side * 0.5f, side, side};
    skip = {w - (24 + 190) * scale, 24 * scale, 190 * scale, 64 * scale};
    countdownRadius = 34 * scale;
    countdownCenter = {w - 64 * scale, h - 64 * scale};
}

bool HouseAdCard::Load(const std::string& path, HouseAdCard& out, std::string& error) {
    try {
        // Through the content reader: a regular file, capped, never blocking, nesting bounded.
        const json card = ReadJsonFile(path);
        if (!card.is_object()) throw CardError{"a card is an object"};
        // The card is built in a local and moved to out at the very end, so after a failure out
        // still holds what it held before.
        HouseAdCard c;
        c.file = path;
        c.title = Text(card, "title");
        c.text = Text(card, "text");
        // On a const json, operator[] requires the key to exist, so each optional field is tested
        // with contains first. What is left out keeps the default from the struct.
        if (card.contains("duration")) {
            if (!card["duration"].is_number()) throw CardError{"duration must be a number"};
            const double d = card["duration"].get<double>();
            if (!(d >= 1 && d <= 30)) throw CardError{"duration must be 1 to 30 seconds"};
            c.duration = static_cast<float>(d);
        }
        if (card.contains("background")) c.background = ColorOf(card["background"], "background");
        if (card.contains("picture")) {
            if (!card["picture"].is_array()) throw CardError{"picture must be a list of shapes"};
            // The count is checked before any shape is parsed, so an oversized list costs no
            // further work.
            if (card["picture"].size() > kMaxShapes) {
                throw CardError{"picture holds more than " + std::to_string(kMaxShapes) + " shapes"};
            }
            for (size_t i = 0; i < card["picture"].size(); ++i) c.picture.push_back(Shape(card["picture"][i], i));
        }
        out = std::move(c);
        return true;
    } catch (const CardError& e) {
        error = path + ": " + e.what;
    } catch (const LoadError& e) {
        error = e.what();  // names the file already
    } catch (const json::exception& e) {
        error = path + ": " + e.what();
    }
    return false;
}

// Draws from back to front: background, shaded band, texts, picture, then tag, countdown and Skip.
// Later calls cover earlier ones, so the Skip button must stay last to remain visible over a
// picture that reaches beyond its box.
void HouseAdCard::Paint(DrawContext& dc, float elapsed, bool skipVisible) const {
    const HouseAdLayout l(dc.Width(), dc.Height());
    const float k = l.scale;
    const Color ink{1, 1, 1, 1};
    const Color shade{0, 0, 0, 0.22f};
    dc.FillRect(l.screen, background);
    dc.FillRect({0, l.screen.h - 230 * k, l.screen.w, 230 * k}, shade);

    TextStyle title;
    title.pixelSize = 52 * k;
    title.bold = true;
    // The local style hides the member of the same name, hence this->title for the text.
    Centred(dc, this->title, {l.screen.w * 0.5f, l.screen.h - 95 * k}, title, ink);
    TextStyle line;
    line.pixelSize = 26 * k;
    line.align = TextAlign::Center;
    line.wrapWidth = l.screen.w * 0.8f;
    // Centred lines are centred within the wrapping width.
    dc.DrawText(text, {l.screen.w * 0.5f - line.wrapWidth * 0.5f, l.screen.h - 150 * k}, line, ink);

    const PixelRect& box = l.picture;
    // Maps a fraction of the box to screen pixels: 0.5, 0.5 is the middle of the box, and values
    // below 0 or above 1 land outside it. Radii are scaled by the width alone, which is enough
    // because the box is square.
    auto Point = [&box](Vec2 p) { return Vec2{box.x + p.x * box.w, box.y + p.y * box.h}; };
    for (const HouseAdShape& s : picture) {
        const Vec2 at = Point(s.at);
        const PixelRect rect{at.x, at.y, s.size.x * box.w, s.size.y * box.h};
        switch (s.kind) {
            case HouseAdShape::Kind::Rect:
                dc.FillRoundedRect(rect, s.radius * box.w, s.color);
                break;
            case HouseAdShape::Kind::Circle:
                dc.FillCircle(at, s.radius * box.w, s.color);
                break;
            case HouseAdShape::Kind::Polygon: {
                std::vector<Vec2> points;
                for (Vec2 p : s.points) points.push_back(Point(p));
                dc.FillPolygon(points, s.color);
                break;
            }
            case HouseAdShape::Kind::Image:
                dc.DrawImage(s.image, rect, s.color);
                break;
        }
    }

    // The tag, the countdown and (after a while) the way out.
    const PixelRect tag{24 * k, l.screen.h - 58 * k, 110 * k, 34 * k};
    dc.FillRoundedRect(tag, 17 * k, shade);
    TextStyle small;
    small.pixelSize = 18 * k;
    Centred(dc, "Advert", tag.Center(), small, ink);
    dc.FillCircle(l.countdownCenter, l.countdownRadius, shade);
    // Rounding up shows a 5 second card as 5 at the start and as 1 during its last second. The
    // lower bound of 0 covers a frame that runs past the duration.
    const int left = std::max(0, SaturatingInt(std::ceil(duration - elapsed)));
    TextStyle count;
    count.pixelSize = 30 * k;
    count.bold = true;
    Centred(dc, std::to_string(left), l.countdownCenter, count, ink);
    if (skipVisible) {
        dc.FillRoundedRect(l.skip, l.skip.h * 0.5f, {1, 1, 1, 0.95f});
        TextStyle skip;
        skip.pixelSize = 30 * k;
        skip.bold = true;
        Centred(dc, "Skip", l.skip.Center(), skip, {0.12f, 0.14f, 0.22f, 1});
    }
}

}  // namespace fb
