/*
 * Turns a sprite's fields into a closed ring of local points, carries that ring through the
 * object's world map to screen pixels, then fills it and strokes the outline on top. LocalOutline
 * builds the ring for Draw, while Bounds needs it for polygons alone and works from the four size
 * corners otherwise.
 */
#include "platform/render/SpriteRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Outlines.h"

namespace fb {

// The table is built on the first call and kept. The numbers listed for shape must stay in step
// with the SpriteShape values.
const TypeInfo& SpriteRenderer::StaticType() {
    static const TypeInfo type = [] {
        auto b = TypeInfo::Define<SpriteRenderer>("SpriteRenderer");
        AddRendererFields(b)
            .Enum("shape", &SpriteRenderer::shape, "SpriteShapes",
                  {{"Box", 0}, {"Circle", 1}, {"RoundedBox", 2}, {"Polygon", 3}, {"Image", 4}})
            .Field("size", &SpriteRenderer::size)
            .Field("cornerRadius", &SpriteRenderer::cornerRadius)
            .Field("points", &SpriteRenderer::points)
            .Field("image", &SpriteRenderer::image)
            .Field("flipX", &SpriteRenderer::flipX)
            .Field("flipY", &SpriteRenderer::flipY)
            .Field("outlineWidth", &SpriteRenderer::outlineWidth)
            .Field("outlineColor", &SpriteRenderer::outlineColor);
        return TypeInfo(b);
    }();
    return type;
}

// Clears out first, so one buffer can be reused. pixelsPerUnit sets how finely curves are cut; the
// points stay in local units.
void SpriteRenderer::LocalOutline(float pixelsPerUnit, std::vector<Vec2>& out) const {
    out.clear();
    Vec2 half = size * 0.5f;
    float mirrorX = flipX ? -1.0f : 1.0f, mirrorY = flipY ? -1.0f : 1.0f;
    switch (shape) {
        case SpriteShape::Box:
        case SpriteShape::Image:
            out = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
            return;
        case SpriteShape::Circle: {
            // The longer half axis decides the fineness: size 4 by 2 at 50 pixels per unit counts
            // as a radius of 100 pixels.
            float radiusPx = std::max(std::fabs(half.x), std::fabs(half.y)) * pixelsPerUnit;
            for (Vec2 u : UnitCircle(CircleSegments(radiusPx))) out.push_back({u.x * half.x, u.y * half.y});
            return;
        }
        case SpriteShape::RoundedBox: {
            // Arcs larger than half the shorter side would cross, so a 2 by 1 box with radius 0.8
            // gets 0.5.
            float r = std::clamp(cornerRadius, 0.0f, std::min(std::fabs(half.x), std::fabs(half.y)));
            int per = std::max(2, CircleSegments(r * pixelsPerUnit) / 4);
            const Vec2 centers[4] = {{half.x - r, -half.y + r}, {half.x - r, half.y - r}, {-half.x + r, half.y - r},
                                     {-half.x + r, -half.y + r}};
            for (int c = 0; c < 4; ++c) {
                // Corner 0 sweeps from -90 to 0 degrees and each later one starts 90 degrees
                // further, in the order of centers. Both arc ends are included, so the straight
                // sides are simply the joins between arcs.
                float start = -0.5f * kPi + static_cast<float>(c) * 0.5f * kPi;
                for (int i = 0; i <= per; ++i) {
                    float a = start + 0.5f * kPi * static_cast<float>(i) / static_cast<float>(per);
                    out.push_back({centers[c].x + std::cos(a) * r, centers[c].y + std::sin(a) * r});
                }
            }
            return;
        }
        case SpriteShape::Polygon:
            for (Vec2 p : points) out.push_back({p.x * mirrorX, p.y * mirrorY});
            // Mirroring once turns the winding over.
            if (flipX != flipY) std::reverse(out.begin(), out.end());
            return;
    }
}

Box2 SpriteRenderer::Bounds() const {
    WorldMap m = WorldMap::Of(Object());
    std::vector<Vec2> local;
    if (shape == SpriteShape::Polygon) {
        LocalOutline(1, local);
    } else {
        // The size box also encloses the circle and the rounded box, so their curves need not be
        // built here.
        Vec2 h = size * 0.5f;
        local = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    }
    for (Vec2& p : local) p = m.Apply(p);
    float scale = std::max(m.ex.Length(), m.ey.Length());
    return BoxAround(local, outlineWidth * 0.5f * scale);
}

void SpriteRenderer::Draw(const RenderView& view) {
    static std::vector<Vec2> screen;
    WorldMap m = WorldMap::Of(Object());
    float scale = std::max(m.ex.Length(), m.ey.Length());
    if (scale <= 0) return;
    LocalOutline(view.pixelsPerUnit * scale, screen);
    // Polygons take their extent from points and ignore size, so a zero size must not hide them.
    if (shape != SpriteShape::Polygon && (size.x == 0 || size.y == 0)) return;
    for (Vec2& p : screen) p = view.ToScreen(m.Apply(p));
    if (shape == SpriteShape::Image) {
        if (image) {
            std::array<Vec2, 4> corners{screen[0], screen[1], screen[2], screen[3]};
            // Flips swap the corners the image is pinned to; screen keeps its order for the
            // outline below.
            if (flipX) std::swap(corners[0], corners[1]), std::swap(corners[2], corners[3]);
            if (flipY) std::swap(corners[0], corners[3]), std::swap(corners[1], corners[2]);
            view.draw.DrawImageQuad(image.name, corners, color);
        }
    } else if (shape == SpriteShape::Polygon) {
        view.draw.FillPolygon(screen, color);
    } else {
        view.draw.FillConvexPolygon(screen, color);
    }
    if (outlineWidth > 0 && screen.size() >= 3) {
        view.draw.StrokePolyline(screen, outlineWidth * scale * view.pixelsPerUnit, outlineColor, true);
    }
}

}  // namespace fb
