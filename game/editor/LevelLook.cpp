/*
 * Registers the look's fields under their content names and packs their values into the
 * TerrainPalette that the level edits take.
 */
#include "game/editor/LevelLook.h"

#include <nlohmann/json.hpp>

namespace game {

const fb::TypeInfo& LevelLook::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<LevelLook>("LevelLook")
                                         .Field("Caption", &LevelLook::Caption)
                                         .Field("Sky", &LevelLook::Sky)
                                         .Field("Ground", &LevelLook::Ground)
                                         .Field("GroundEdge", &LevelLook::GroundEdge)
                                         .Field("Rock", &LevelLook::Rock)
                                         .Field("RockEdge", &LevelLook::RockEdge)
                                         .Field("Music", &LevelLook::Music);
    return type;
}

TerrainPalette LevelLook::Palette(const nlohmann::json& templateRoot) const {
    // The values are matched by position to TerrainPalette's members. Five of them in a row are
    // colours, so a changed order there would still compile and only show as wrong colours.
    TerrainPalette palette{Caption, Sky, Ground, GroundEdge, Rock, RockEdge, Music.name, nlohmann::json::array()};
    // A template with no children, or with something other than an array there, gives an empty
    // backdrop.
    if (const auto children = templateRoot.find("children"); children != templateRoot.end() && children->is_array()) {
        palette.backdrop = *children;
    }
    return palette;
}

}  // namespace game
