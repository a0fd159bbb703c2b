#pragma once
// An axis-aligned rectangle given by its corners: canvas units in a local space, or
// pixels on the screen (bottom-left origin, y up).

#include <algorithm>

#include "platform/base/Math.h"

namespace fb {

struct UiRect {
    Vec2 min;
    Vec2 max;

    constexpr float Width() const { return max.x - min.x; }
    constexpr float Height() const { return max.y - min.y; }
    constexpr Vec2 Size() const { return max - min; }
    constexpr Vec2 Center() const { return (min + max) * 0.5f; }
    constexpr bool Empty() const { return max.x <= min.x || max.y <= min.y; }
    // Edges count as inside, so a point on the border between two widgets hits both.
    constexpr bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    constexpr bool operator==(const UiRect&) const = default;

    static UiRect Intersect(const UiRect& a, const UiRect& b) {
        UiRect r{{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)},
                 {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
        if (r.max.x < r.min.x) r.max.x = r.min.x;
        if (r.max.y < r.min.y) r.max.y = r.min.y;
        return r;
    }
};

}  // namespace fb
