#pragma once
// The editing steps, each made as a LevelEdit from the document as it stands (nothing is
// changed until the edit is done through the history). Positions are world units, rounded to
// a thousandth as they are written, so the files read well. A step that would change nothing,
// or that is not allowed (removing the spawn spot, a terrain line of one point), is an empty
// edit.
//
// Names: a placed object is called after its template and the lowest free number ("Crate1"),
// so a step undone and done again names it the same. Links are reference fields written in
// the object's own root components: `{"object": "Door1"}`; removing an object removes the
// links to it, and undoing the removal brings both back.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "game/editor/LevelDocument.h"
#include "platform/base/Math.h"

namespace game {

// The look of a level's terrain and sky: the meadow or the dusk of the shipped worlds.
struct TerrainPalette {
    std::string caption;  // "Meadow"
    fb::Color sky;
    fb::Color ground, groundEdge;  // open lines, filled downwards
    fb::Color rock, rockEdge;      // closed shapes
    std::string music;             // a clip; "" keeps the music player's own tune
    nlohmann::json backdrop = nlohmann::json::array();  // the hills behind, as root objects
};

namespace LevelEdits {

// The components and template a level's set-up names.
inline constexpr const char* MODE_COMPONENT = "PlayerLevelMode";
inline constexpr const char* TERRAIN_LAYER = "TerrainLayer";
inline constexpr float GROUND_BOTTOM = -60;  // where an open line's fill ends

// A new level by `maker`: the set-up, the spawn spot, the edges, a flat ground and a portal on it.
LevelDocument NewLevel(const TerrainPalette& palette, const std::string& maker);

LevelEdit Place(const LevelDocument& doc, const std::string& templateName, fb::Vec2 at);
// Two of `templateName`, `apart` from each other, each linked to the other by `field` of its
// `component` (a teleport ring and its partner).
LevelEdit PlacePair(const LevelDocument& doc, const std::string& templateName, fb::Vec2 at, fb::Vec2 apart,
                    const std::string& component, const std::string& field);
LevelEdit Move(const LevelDocument& doc, const std::vector<std::string>& names, fb::Vec2 by);
LevelEdit Rotate(const LevelDocument& doc, const std::vector<std::string>& names, float degrees);
// Markers and the set-up stay; the links to what goes are removed with it.
LevelEdit Remove(const LevelDocument& doc, const std::vector<std::string>& names);
// Copies `by` away, with new names (in `copies`, in the order given); links between the copied
// objects go between the copies.
LevelEdit Duplicate(const LevelDocument& doc, const std::vector<std::string>& names, fb::Vec2 by,
                    std::vector<std::string>& copies);
// Sets `from`'s reference field to `to`; an empty `to` removes the link.
LevelEdit Link(const LevelDocument& doc, const std::string& from, const std::string& component,
               const std::string& field, const std::string& to);
// A field of a component on the object (`part` "") or on its part at that child path; on a
// template instance as an override, on a plain object in place.
LevelEdit SetField(const LevelDocument& doc, const std::string& name, const std::string& part,
                   const std::string& component, const std::string& field, const nlohmann::json& value);
// "position" ([x, y] or [x, y, z]) or "rotation" (degrees) of a root object.
LevelEdit SetPlacement(const LevelDocument& doc, const std::string& name, const std::string& key,
                       const nlohmann::json& value);
// Moves a part of an object (a monster's patrol point) to `local`, in the object's own space.
LevelEdit MovePart(const LevelDocument& doc, const std::string& name, const std::string& part, fb::Vec2 local);

// A terrain line through `points` (world units): ground (open, filled down) or rock (closed).
LevelEdit AddTerrain(const LevelDocument& doc, const std::vector<fb::Vec2>& points, bool closed,
                     const TerrainPalette& palette);
// Terrain points, in the terrain object's own space; the path and its collider move together.
LevelEdit InsertPoint(const LevelDocument& doc, const std::string& name, size_t index, fb::Vec2 local);
LevelEdit MovePoint(const LevelDocument& doc, const std::string& name, size_t index, fb::Vec2 local);
LevelEdit RemovePoint(const LevelDocument& doc, const std::string& name, size_t index);
// Opens or closes a terrain line: a closed one is rock, an open one ground.
LevelEdit SetClosed(const LevelDocument& doc, const std::string& name, bool closed, const TerrainPalette& palette);
// The sky, the tune, the hills and every terrain's colours of `palette`.
LevelEdit SetPalette(const LevelDocument& doc, const TerrainPalette& palette);

// The points of a terrain object (its TerrainPath's), and whether the line is closed.
std::vector<fb::Vec2> TerrainPoints(const nlohmann::json& object, bool* closed = nullptr);
// A root object's position and rotation as the file has them (absent: 0).
fb::Vec2 PositionOf(const nlohmann::json& object);
float RotationOf(const nlohmann::json& object);
// A number as the editor writes it: rounded to a thousandth.
double Rounded(float value);

}  // namespace LevelEdits
}  // namespace game
