/*
 * Paints the editor's marks in a single pass over `shapes`, which it reads but does not change.
 * Places arrive in world units and go through `at` to screen pixels, where y grows upward; line
 * widths and dot sizes are plain pixels. Order matters, as later marks cover earlier ones: the
 * grid lies lowest and the problem markers come last. Dark `kShade` shapes go under many marks so
 * that they stand out on a bright level.
 */
#include "game/editor/EditorOverlay.h"

#include <cmath>

#include "platform/render/DrawContext.h"

namespace game {
namespace {

constexpr fb::Color kGrid{1, 1, 1, 0.16f};
constexpr fb::Color kEdges{1, 1, 1, 0.75f};
constexpr fb::Color kShade{0.1f, 0.07f, 0.2f, 0.55f};
constexpr fb::Color kSpawn{1, 0.82f, 0.25f, 1};
constexpr fb::Color kSelected{1, 0.85f, 0.2f, 1};
constexpr fb::Color kLink{0.35f, 0.9f, 1, 0.95f};
constexpr fb::Color kHandle{1, 0.5f, 0.85f, 1};
constexpr fb::Color kPoint{1, 1, 1, 1};
constexpr fb::Color kChosen{1, 0.3f, 0.3f, 1};
constexpr fb::Color kProblem{0.92f, 0.2f, 0.25f, 1};
constexpr fb::Color kRoute{1, 1, 1, 0.55f};
constexpr float kLine = 2;
// The grid shows only while its lines are at least this far apart on screen.
constexpr float kLeastGridPixels = 10;

// The head is a triangle with its tip at `to`, 12 pixels long and 12 wide. From (0, 0) to (100,
// 0), `d` is (1, 0) and `side` is (0, 1), so its corners are (100, 0), (88, 6) and (88, -6).
void Arrow(fb::DrawContext& draw, fb::Vec2 from, fb::Vec2 to, fb::Color color) {
    const fb::Vec2 line[] = {from, to};
    draw.StrokePolyline(line, kLine + 1, color);
    const fb::Vec2 d = (to - from).Normalized();
    const fb::Vec2 side{-d.y, d.x};
    const fb::Vec2 head[] = {to, to - d * 12 + side * 6, to - d * 12 - side * 6};
    draw.FillConvexPolygon(head, color);
}

void Frame(fb::DrawContext& draw, fb::Vec2 lo, fb::Vec2 hi, float width, fb::Color color) {
    const fb::Vec2 box[] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
    draw.StrokePolyline(box, width, color, true);
}

// A line of text whose top edge is centred on `topCentre`.
void Caption(fb::DrawContext& draw, const std::string& text, fb::Vec2 topCentre, const fb::TextStyle& style,
             fb::Color color) {
    const fb::TextSize size = draw.MeasureText(text, style);
    draw.DrawText(text, {topCentre.x - size.width * 0.5f, topCentre.y}, style, color);
}

}  // namespace

const fb::TypeInfo& EditorOverlay::StaticType() {
    // Built once, on the first call. It lists the renderer's own fields but not `shapes`, which is
    // filled at run time.
    static const fb::TypeInfo type = [] {
        auto b = fb::TypeInfo::Define<EditorOverlay>("EditorOverlay");
        fb::AddRendererFields(b);
        return fb::TypeInfo(b);
    }();
    return type;
}

EditorOverlay::EditorOverlay() { sortingOrder = 10000; }

fb::Box2 EditorOverlay::Bounds() const { return {{0, 0}, {1e9f, 1e9f}}; }

void EditorOverlay::Draw(const fb::RenderView& view) {
    fb::DrawContext& draw = view.draw;
    const OverlayShapes& s = shapes;
    auto at = [&](fb::Vec2 world) { return view.ToScreen(world); };

    if (s.gridStep > 0 && s.gridStep * view.pixelsPerUnit >= kLeastGridPixels) {
        const fb::Vec2 lo = view.visible.Min(), hi = view.visible.Max();
        // Starts at the first multiple of the step inside the view, so the lines stay fixed in the
        // world while the camera pans: from -3.2 with a step of 0.5, ceil(-6.4) is -6 and the
        // first line is at -3.
        for (float x = std::ceil(lo.x / s.gridStep) * s.gridStep; x <= hi.x; x += s.gridStep) {
            const fb::Vec2 line[] = {at({x, lo.y}), at({x, hi.y})};
            draw.StrokePolyline(line, 1, kGrid);
        }
        for (float y = std::ceil(lo.y / s.gridStep) * s.gridStep; y <= hi.y; y += s.gridStep) {
            const fb::Vec2 line[] = {at({lo.x, y}), at({hi.x, y})};
            draw.StrokePolyline(line, 1, kGrid);
        }
    }

    // The edges: where the camera's centre may go, so the level's frame.
    const fb::Vec2 tl = at(s.edgeTopLeft), br = at(s.edgeBottomRight);
    // The low corner takes its y from the bottom right and the high corner from the top left,
    // because screen y grows upward.
    Frame(draw, {tl.x, br.y}, {br.x, tl.y}, kLine, kEdges);
    for (fb::Vec2 corner : {tl, br}) {
        draw.FillRect({corner.x - 7, corner.y - 7, 14, 14}, kShade);
        draw.FillRect({corner.x - 5, corner.y - 5, 10, 10}, kEdges);
    }
    const fb::Vec2 spawn = at(s.spawn);
    // Half a world unit, but at least 8 pixels so the spot can be found when zoomed out: 40 pixels
    // a unit gives 20, while 10 a unit would give 5 and is raised to 8.
    const float ball = std::max(8.0f, 0.5f * view.pixelsPerUnit);
    draw.FillCircle(spawn, ball + 2, kShade);
    draw.FillCircle(spawn, ball, kSpawn);
    fb::TextStyle label;
    label.pixelSize = 13;
    label.bold = true;
    Caption(draw, "START", {spawn.x, spawn.y - ball - 4}, label, fb::Color{1, 1, 1, 1});

    for (const fb::Box2& box : s.selected) {
        // The 4 pixels are added after the change to screen space, so the gap round the object is
        // the same at every zoom.
        const fb::Vec2 lo = at(box.Min()) - fb::Vec2{4, 4}, hi = at(box.Max()) + fb::Vec2{4, 4};
        Frame(draw, lo, hi, kLine + 2, kShade);
        Frame(draw, lo, hi, kLine, kSelected);
    }
    for (const auto& link : s.links) Arrow(draw, at(link.from), at(link.to), kLink);
    for (const auto& tether : s.tethers) {
        const fb::Vec2 line[] = {at(tether.from), at(tether.to)};
        draw.StrokePolyline(line, kLine, kHandle);
    }
    for (fb::Vec2 h : s.handles) {
        draw.FillCircle(at(h), 8, kShade);
        draw.FillCircle(at(h), 6, kHandle);
    }
    for (size_t i = 0; i < s.points.size(); ++i) {
        draw.FillCircle(at(s.points[i]), 7, kShade);
        // A `chosenPoint` of -1 matches no index, so no point is marked.
        draw.FillCircle(at(s.points[i]), 5, static_cast<int>(i) == s.chosenPoint ? kChosen : kPoint);
    }
    if (!s.drawing.empty()) {
        std::vector<fb::Vec2> line;
        for (fb::Vec2 p : s.drawing) line.push_back(at(p));
        draw.StrokePolyline(line, kLine + 1, kSelected, s.drawingClosed);
        // The last place is the pointer, not a point already set, so it gets no dot.
        for (size_t i = 0; i + 1 < line.size(); ++i) draw.FillCircle(line[i], 5, kPoint);
    }
    if (s.boxing) {
        const fb::Vec2 a = at(s.boxFrom), b = at(s.boxTo);
        // The drag may go in any direction, so the corners are sorted before the width and height
        // are taken.
        const fb::Vec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)}, hi{std::max(a.x, b.x), std::max(a.y, b.y)};
        draw.FillRect({lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, fb::Color{1, 0.85f, 0.2f, 0.12f});
        Frame(draw, lo, hi, 1, kSelected);
    }
    fb::TextStyle mark;
    mark.pixelSize = 16;
    mark.bold = true;
    for (const fb::Vec2& p : s.route) draw.FillCircle(at(p), 4, kRoute);
    for (size_t i = 0; i < s.problems.size(); ++i) {
        const fb::Vec2 p = at(s.problems[i]);
        draw.FillCircle(p, 12, kShade);
        draw.FillCircle(p, 10, kProblem);
        // The text hangs down from its top edge, so starting 10 above the centre puts the 16 pixel
        // mark about the middle of the disc.
        Caption(draw, "!", {p.x, p.y + 10}, mark, fb::Color{1, 1, 1, 1});
        // `errors` may be shorter than `problems` or hold empty names; those markers go without a
        // caption.
        if (i < s.errors.size() && !s.errors[i].empty()) Caption(draw, s.errors[i], {p.x, p.y - 14}, label, kProblem);
    }
}

}  // namespace game
