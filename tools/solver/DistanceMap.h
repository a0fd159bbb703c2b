#pragma once
// Distances to the nearest portal through free space, over a grid of 0.5 units whose
// steps terrain lines block (doors, blocks and turning things do not), so a ball under
// an overhang is not taken for one beside the portal. A teleport point is as near as
// its destination.

#include <cstdint>
#include <vector>

#include "platform/base/Math.h"

namespace fb {
class Engine;
}

namespace solver {

class DistanceMap {
public:
    static constexpr float kCell = 0.5f;

    // From the level as it stands in `engine` (its portals, edge markers, terrain).
    void Build(fb::Engine& engine);
    // Straight to the nearest portal.
    float Euclid(fb::Vec2 p) const;
    // Around terrain; needs the level's physics world: a cell counts when the ball at
    // `p` sees its centre. Off the map: 1000 plus the straight distance.
    float At(fb::Engine& engine, fb::Vec2 p) const;
    // The way the distance falls at `p`: towards the nearest of the cells around it, a
    // unit vector (zero off the map, or where no neighbour is nearer).
    fb::Vec2 Downhill(fb::Vec2 p) const;
    // The speed of a ball at `p` towards the portal (along Downhill).
    float Push(fb::Vec2 p, fb::Vec2 velocity) const;
    // How near a ball at `p` moving at `velocity` is, counting the way it already goes:
    // the distance less what a second at its speed towards the portal would cover.
    float Reach(fb::Engine& engine, fb::Vec2 p, fb::Vec2 velocity) const;

private:
    fb::Vec2 Centre(int i, int j) const { return {left_ + (i + 0.5f) * kCell, bottom_ + (j + 0.5f) * kCell}; }
    int CellOf(fb::Vec2 p) const;

    float left_ = 0, bottom_ = 0;
    int width_ = 0, height_ = 0;
    std::vector<float> cell_;
    std::vector<fb::Vec2> portals_;
    uint32_t terrainMask_ = 0;
};

}  // namespace solver
