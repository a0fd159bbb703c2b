/*
 * Builds the endless course in one pass at creation. The checkpoint count gives the number of
 * turns, each turn draws a template different from the previous draw, and a running point holds
 * the right edge of what has been placed so far. That point positions the next section and, after
 * the loop, the level's edge marker.
 */
#include "game/objects/EndlessManager.h"

#include <algorithm>

#include "game/globals/GameGlobals.h"
#include "platform/core/Engine.h"
#include "platform/render/TerrainPath.h"

namespace game {

const fb::TypeInfo& EndlessManager::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<EndlessManager>("EndlessManager")
                                         .Field("Portal", &EndlessManager::Portal)
                                         .Field("EndlessStartPoint", &EndlessManager::EndlessStartPoint)
                                         .Field("LevelEdgeBottomRight", &EndlessManager::LevelEdgeBottomRight)
                                         .Field("Sections", &EndlessManager::Sections)
                                         .Private("_levelSize", &EndlessManager::_levelSize);
    return type;
}

int EndlessManager::LevelSizeFor(int checkpoint) {
    // Integer division makes steps of five: checkpoint 4 gives 0 + 2 = 2, checkpoint 12 gives 2 +
    // 2 = 4, and from 115 on the result stays at 25. Negative counts are raised to 2.
    return std::clamp(checkpoint / 5 + 2, MIN_SECTIONS, MAX_SECTIONS);
}

// Needs at least one template, because the result is used as an index into Sections; the loop
// condition in OnCreate ensures that.
int EndlessManager::DrawSection(int previous) {
    const int count = static_cast<int>(Sections.size());
    fb::Random& random = GetEngine().Rand();
    int next = random.Range(0, count);
    // With a single template there is nothing else to draw.
    while (count > 1 && next == previous) next = random.Range(0, count);
    return next;
}

void EndlessManager::OnCreate() {
    fb::Engine& engine = GetEngine();
    _levelSize = LevelSizeFor(GameGlobals::PlayerData.Checkpoint);
    fb::Vec2 point = EndlessStartPoint;
    int previous = 0;
    bool first = true;
    for (int i = 0; i < _levelSize && !Sections.empty(); ++i) {
        const int sectionNo = DrawSection(previous);
        previous = sectionNo;
        fb::GameObject* section = engine.Instantiate(Sections[static_cast<size_t>(sectionNo)]);
        // A skipped section still uses up its turn, so the course gets shorter, but the point does
        // not move and no hole is left.
        if (!section) continue;
        fb::GameObject* terrainObject = section->FindChild("EndlessSectionTerrain");
        const fb::TerrainPath* terrain = terrainObject ? terrainObject->GetComponent<fb::TerrainPath>() : nullptr;
        if (!terrain) {
            engine.Destroy(section);
            continue;
        }
        const fb::Box2 bounds = terrain->PathBounds();
        const float w = 2 * bounds.extents.x;
        const float gap = first ? FIRST_GAP : SECTION_GAP;
        // Cleared only once a section is usable, so the wider gap goes before the first one really
        // placed.
        first = false;
        // With the point at x 0 and a half-width of 8, the first centre is 0 + 10 + 8 = 18 and the
        // right edge 26; the next section then begins at 31.
        const fb::Vec2 pos{point.x + gap + w / 2, point.y};
        section->SetPosition({pos.x, pos.y, 0});
        if (i == _levelSize - 1) {
            fb::GameObject* placeholder = section->FindChild("PortalPlaceholder");
            // The placeholder is read after its section has been moved, so this is its final
            // place.
            if (fb::GameObject* portal = Portal.get(); portal && placeholder) portal->SetPosition(placeholder->Position());
        }
        point = {pos.x + w / 2, pos.y};
    }
    if (fb::GameObject* edge = LevelEdgeBottomRight.get()) {
        const fb::Vec3 at = edge->Position();
        // Only x changes. If nothing was placed, the marker goes to the start point's x.
        edge->SetPosition({point.x, at.y, at.z});
    }
}

}  // namespace game
