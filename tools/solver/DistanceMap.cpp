/*
 * Works out how far a point is from the nearest portal when terrain has to be gone around. Build
 * runs Dijkstra's search outwards from the portals over a grid and leaves a distance in each cell
 * it reaches; the queries only read that grid, so Build has to come first. At adds the last
 * stretch from the point to a cell it can see, while Downhill and Push use just the differences
 * between neighbouring cells. Reach puts the two together. Without a grid, At falls back to the
 * straight distance and Downhill gives no direction.
 */
#include "tools/solver/DistanceMap.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <queue>
#include <utility>

#include "game/objects/Portal.h"
#include "game/objects/TeleportPoint.h"
#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorld.h"

namespace solver {

// Index of the cell holding p, row by row from the bottom left, or -1 outside. floor matters just
// left of or below the map: -0.4 becomes -1 and is refused, where a plain cast would give column
// 0.
int DistanceMap::CellOf(fb::Vec2 p) const {
    const int i = static_cast<int>(std::floor((p.x - left_) / kCell)), j = static_cast<int>(std::floor((p.y - bottom_) / kCell));
    return i < 0 || j < 0 || i >= width_ || j >= height_ ? -1 : j * width_ + i;
}

void DistanceMap::Build(fb::Engine& engine) {
    for (game::Portal* p : engine.FindComponents<game::Portal>(true)) portals_.push_back(p->Object().Position().xy());
    const int terrain = engine.LayerIndex("TerrainLayer");
    terrainMask_ = terrain >= 0 && terrain < 32 ? 1u << terrain : 0;
    fb::GameObject* topLeft = engine.FindAny("LevelEdgeTopLeft");
    fb::GameObject* bottomRight = engine.FindAny("LevelEdgeBottomRight");
    fb::PhysicsWorld* world = fb::PhysicsWorld::Of(engine);
    // Leaves the grid empty, which the queries allow for.
    if (!topLeft || !bottomRight || !world || portals_.empty() || !terrainMask_) return;
    // The edge markers, and the portals where one stands outside them.
    float right = bottomRight->Position().x + 2, top = topLeft->Position().y + 6;
    left_ = topLeft->Position().x - 2;
    bottom_ = bottomRight->Position().y - 2;
    for (fb::Vec2 p : portals_) {
        left_ = std::min(left_, p.x - 2);
        right = std::max(right, p.x + 2);
        bottom_ = std::min(bottom_, p.y - 2);
        top = std::max(top, p.y + 2);
    }
    width_ = static_cast<int>((right - left_) / kCell) + 1;
    height_ = static_cast<int>((top - bottom_) / kCell) + 1;
    // The limit equals 2000 by 2000 cells, or 1000 by 1000 units. Both sizes go back to 0 so that
    // CellOf answers -1 and nothing indexes the empty grid.
    if (width_ <= 0 || height_ <= 0 || width_ * height_ > 4'000'000) {
        width_ = height_ = 0;
        return;
    }
    cell_.assign(static_cast<size_t>(width_) * height_, std::numeric_limits<float>::infinity());
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    for (fb::Vec2 p : portals_) {
        const int i = static_cast<int>((p.x - left_) / kCell), j = static_cast<int>((p.y - bottom_) / kCell);
        if (i < 0 || j < 0 || i >= width_ || j >= height_) continue;
        // A portal's cell starts at the distance from its centre to the portal, not at 0. All
        // portals are put in before the search, so each cell ends up with its nearest one.
        const float d = fb::Distance(p, Centre(i, j));
        if (d < cell_[j * width_ + i]) {
            cell_[j * width_ + i] = d;
            open.push({d, j * width_ + i});
        }
    }
    // A teleport point is as near as its destination.
    std::multimap<int, int> teleports;  // destination cell -> source cell
    for (game::TeleportPoint* t : engine.FindComponents<game::TeleportPoint>(true)) {
        game::TeleportPoint* to = t->DestinationPoint.get();
        if (!to || to == t) continue;
        const int from = CellOf(t->Object().Position().xy()), at = CellOf(to->Object().Position().xy());
        if (from >= 0 && at >= 0) teleports.emplace(at, from);
    }
    // Straight steps first, then diagonals: the step length below relies on n < 4 meaning
    // straight.
    const int di[] = {1, -1, 0, 0, 1, 1, -1, -1}, dj[] = {0, 0, 1, -1, 1, -1, 1, -1};
    while (!open.empty()) {
        auto [d, k] = open.top();
        open.pop();
        // A cell is queued again when a shorter way is found, so older, longer entries for it are
        // skipped here.
        if (d > cell_[k]) continue;
        for (auto [t, end] = teleports.equal_range(k); t != end; ++t) {
            if (d < cell_[t->second]) {
                cell_[t->second] = d;
                open.push({d, t->second});
            }
        }
        const int i = k % width_, j = k / width_;
        for (int n = 0; n < 8; ++n) {
            const int ni = i + di[n], nj = j + dj[n];
            if (ni < 0 || nj < 0 || ni >= width_ || nj >= height_) continue;
            const float step = n < 4 ? kCell : kCell * 1.41421f;
            const int nk = nj * width_ + ni;
            // The comparison comes before the raycast so that rays are cast only for steps that
            // would shorten a distance.
            if (d + step >= cell_[nk]) continue;
            const fb::Vec2 a = Centre(i, j), b = Centre(ni, nj);
            if (world->Raycast(a, (b - a).Normalized(), step, terrainMask_)) continue;
            cell_[nk] = d + step;
            open.push({d + step, nk});
        }
    }
}

float DistanceMap::Euclid(fb::Vec2 p) const {
    float best = std::numeric_limits<float>::max();
    for (fb::Vec2 q : portals_) best = std::min(best, fb::Distance(p, q));
    return best;
}

float DistanceMap::At(fb::Engine& engine, fb::Vec2 p) const {
    fb::PhysicsWorld* world = fb::PhysicsWorld::Of(engine);
    if (cell_.empty() || !world) return Euclid(p);
    const int ci = static_cast<int>(std::floor((p.x - left_) / kCell));
    const int cj = static_cast<int>(std::floor((p.y - bottom_) / kCell));
    float best = std::numeric_limits<float>::infinity();
    // The centre of the point's own cell may be behind a terrain line, so the neighbours are tried
    // too and the smallest sum wins: 3.5 + 0.4 through a neighbour beats 4.0 + 0.3 through its own
    // cell.
    for (int j = cj - 1; j <= cj + 1; ++j) {
        for (int i = ci - 1; i <= ci + 1; ++i) {
            if (i < 0 || j < 0 || i >= width_ || j >= height_) continue;
            const float d = cell_[j * width_ + i];
            if (!std::isfinite(d)) continue;
            const fb::Vec2 c = Centre(i, j);
            const float to = fb::Distance(p, c);
            if (d + to >= best) continue;
            // A point practically on the centre has no usable ray direction and counts as seeing
            // it.
            if (to > 1e-4f && world->Raycast(p, (c - p).Normalized(), to, terrainMask_)) continue;
            best = d + to;
        }
    }
    return std::isfinite(best) ? best : 1000 + Euclid(p);
}

// Compares stored distances only and casts no rays, so unlike At it needs no physics world. The
// result is one of eight directions.
fb::Vec2 DistanceMap::Downhill(fb::Vec2 p) const {
    const int k = CellOf(p);
    if (k < 0) return {};
    const int i = k % width_, j = k / width_;
    float best = cell_[k];
    fb::Vec2 to{};
    for (int nj = j - 1; nj <= j + 1; ++nj) {
        for (int ni = i - 1; ni <= i + 1; ++ni) {
            if (ni < 0 || nj < 0 || ni >= width_ || nj >= height_ || (ni == i && nj == j)) continue;
            const float d = cell_[nj * width_ + ni];
            if (d < best) {
                best = d;
                to = Centre(ni, nj) - Centre(i, j);
            }
        }
    }
    return to.Normalized();
}

// A dot product, so it is negative for a ball moving away and 0 where Downhill has no direction.
float DistanceMap::Push(fb::Vec2 p, fb::Vec2 velocity) const {
    const fb::Vec2 way = Downhill(p);
    return velocity.x * way.x + velocity.y * way.y;
}

float DistanceMap::Reach(fb::Engine& engine, fb::Vec2 p, fb::Vec2 velocity) const {
    constexpr float kLookAhead = 1.0f;  // seconds
    // Moving away adds nothing: at distance 8, a push of 3 gives 5 and a push of -3 leaves 8. A
    // fast ball close by can go below zero, as 2 - 5 = -3.
    return At(engine, p) - kLookAhead * std::max(0.0f, Push(p, velocity));
}

}  // namespace solver
