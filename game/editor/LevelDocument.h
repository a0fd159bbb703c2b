#pragma once
// A level as the editor holds it: the root objects of its scene file, as that file has them
// (`{"objects": [...]}`, the shipped scenes' format, read by the same loader). Edits replace,
// insert or remove whole root objects (LevelEdit), so undoing one puts back exactly the JSON
// that was there, and the file written after undoing everything is the file written before.
//
// Every root object has a name of its own in a document (ImportScene gives one to each object
// that has none or shares one), so that selections and links can name it.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// What a root object of a level is to the editor.
enum class LevelPartKind {
    Setup,     // the camera, the sound players, the level manager: kept, never shown or picked
    Backdrop,  // the hills behind the level (a TerrainPath that fills the view): shown, never picked
    Marker,    // the spawn spot and the two edge markers: moved, never removed
    Terrain,   // ground and rock: a TerrainPath with a collider on the same points
    Object,    // everything else: template instances and scenery
};

// One root object replaced, inserted (`before` null) or removed (`after` null) at `index`.
struct ObjectChange {
    size_t index = 0;
    nlohmann::json before;
    nlohmann::json after;
};

// What one editing step did, for undo and redo; `what` says it for the status line.
struct LevelEdit {
    std::string what;
    std::vector<ObjectChange> changes;
    bool Empty() const { return changes.empty(); }
};

class LevelDocument {
public:
    // The objects the level manager finds by name.
    static constexpr const char* SPAWN_SPOT = "SpawnSpot";
    static constexpr const char* EDGE_TOP_LEFT = "LevelEdgeTopLeft";
    static constexpr const char* EDGE_BOTTOM_RIGHT = "LevelEdgeBottomRight";
    // The templates of the set-up objects every level carries.
    static constexpr const char* CAMERA_TEMPLATE = "LevelCamera";
    static constexpr const char* MANAGER_TEMPLATE = "LevelManager";
    static constexpr const char* MUSIC_TEMPLATE = "MusicPlayer";
    static constexpr const char* EFFECTS_TEMPLATE = "EffectsPlayer";

    const nlohmann::json& Objects() const { return objects_; }
    size_t Count() const { return objects_.size(); }
    const nlohmann::json& At(size_t index) const { return objects_.at(index); }
    std::optional<size_t> Find(std::string_view name) const;
    // The first root object made from `templateName`.
    std::optional<size_t> FindTemplate(std::string_view templateName) const;

    // An object's name: its "name", else its template's, else "".
    static std::string NameOf(const nlohmann::json& object);
    static std::string TemplateOf(const nlohmann::json& object);
    static LevelPartKind KindOf(const nlohmann::json& object);
    // `base` and the lowest number from 1 up that no root object is named with ("Crate1").
    std::string FreeName(std::string_view base) const;

    // The scene file's bytes.
    std::string SceneText() const;
    // A scene file's `{"objects": [...]}` as a document: each root object without a name of its own
    // (or with one an earlier object has) gets a free one. False, with why, for anything else.
    static bool ImportScene(const nlohmann::json& scene, LevelDocument& out, std::string& error);

    void Apply(const LevelEdit& edit);
    void Revert(const LevelEdit& edit);

    // Links between root objects: a reference field of a root component, written in the object
    // itself, that names another root object.
    struct Link {
        std::string from;
        std::string component;
        std::string field;
        std::string to;
    };
    std::vector<Link> Links() const;
    // The root object a reference value names ({"object": "Name"} or "/Name"); "" for anything else.
    static std::string ReferenceTarget(const nlohmann::json& value);

private:
    nlohmann::json objects_ = nlohmann::json::array();
};

}  // namespace game
