#pragma once
// A terrain palette as content: the sky, the colours of ground (open lines, filled down) and
// rock (closed shapes) with their lighter edges, the tune, and, as the template's children, the
// hills behind the level. The editor's palettes are templates that carry one
// (content/templates/LevelLookMeadow.json, LevelLookDusk.json); choosing one recolours the level.

#include <nlohmann/json_fwd.hpp>

#include "game/editor/LevelEdits.h"
#include "platform/core/Component.h"

namespace game {

class LevelLook : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    std::string Caption = "Meadow";
    fb::Color Sky{0.55f, 0.82f, 0.95f, 1};
    fb::Color Ground{0.38f, 0.72f, 0.3f, 1};
    fb::Color GroundEdge{0.6f, 0.88f, 0.38f, 1};
    fb::Color Rock{0.55f, 0.56f, 0.6f, 1};
    fb::Color RockEdge{0.68f, 0.7f, 0.74f, 1};
    fb::ClipRef Music;  // empty: the music player's own tune

    // The palette, with `templateRoot`'s children (the template's JSON) as the backdrop.
    TerrainPalette Palette(const nlohmann::json& templateRoot) const;
};

}  // namespace game
