#pragma once
// The endless course: on creation it lays randomly chosen sections one after another
// to the right of the start point (10 units to the first, 5 between the others), puts
// the portal into the last one and moves the level's bottom-right marker to the
// course's end. The course grows by a section for every five checkpoints, from 2 to 25.
//
// Sections are placed unscaled, centred on their origin, at the start point's height.
// Each template has a child "EndlessSectionTerrain" with a TerrainPath (only its width
// is used) and a child "PortalPlaceholder". Neighbouring sections differ whenever two
// or more templates exist; a template that cannot be built or has no terrain is left
// out of the course, and a missing portal or placeholder leaves the portal where it is.

#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Component.h"

namespace game {

class EndlessManager : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    static constexpr int MIN_SECTIONS = 2;
    static constexpr int MAX_SECTIONS = 25;
    static constexpr float FIRST_GAP = 10;
    static constexpr float SECTION_GAP = 5;

    fb::Ref<fb::GameObject> Portal;
    fb::Vec2 EndlessStartPoint{0, 0};
    fb::Ref<fb::GameObject> LevelEdgeBottomRight;
    std::vector<fb::TemplateRef> Sections;

    // The number of sections for a checkpoint count.
    static int LevelSizeFor(int checkpoint);

protected:
    void OnCreate() override;

private:
    int DrawSection(int previous);

    int _levelSize = 0;
};

}  // namespace game
