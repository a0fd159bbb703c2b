#pragma once
// Builds scene objects from their JSON description (scene files and templates):
//
//   {"name": "Crate", "active": true, "position": [x, y, z], "rotation": deg,
//    "scale": [x, y, z], "layer": "TerrainLayer",
//    "components": [{"type": "Breakable", "enabled": true, "Type": "WoodenBox"}],
//    "children": [ ...objects... ]}
//
// or a template instance with overrides:
//
//   {"template": "Crate", "name": "Crate2", "position": [...],
//    "components": [{"type": "Breakable", "Type": "StoneBlock"}],   // first Breakable, or added
//    "children": [ ...extra children... ],
//    "overrides": {"Child/Path": { ...same keys for that descendant... }}}
//
// Objects are created without call-ins; the caller resolves references and then
// activates them (Engine::ActivateLoaded) or discards them.

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace fb {

class GameObject;
class LoadContext;
class Component;

class ObjectBuilder {
public:
    explicit ObjectBuilder(LoadContext& ctx) : ctx_(ctx) {}

    // Objects may be nested this deep (children and template instances together).
    static constexpr int kMaxNesting = 64;
    // Bounds of one build (a scene, or one template instance with all it holds) that still plays
    // at the frame rate; more is refused with the place named.
    static constexpr size_t kMaxObjects = 4096;
    static constexpr size_t kMaxComponents = 32;    // on one object
    static constexpr size_t kMaxListEntries = 1024;  // in one list field: the points of a path, ...
    // Every number of an object (position, rotation, scale) or a field: far beyond any level, and
    // well inside what the physics and the renderer compute with.
    static constexpr double kMostNumber = 1e6;

    GameObject* Build(const nlohmann::json& desc, GameObject* parent);
    // The root of template `name`, with the template's own file as the context.
    GameObject* BuildTemplate(const std::string& name, GameObject* parent);
    const std::vector<GameObject*>& Created() const { return created_; }

private:
    GameObject* NewObject(const std::string& name, GameObject* parent);
    void ApplyKeys(GameObject& object, const nlohmann::json& desc, bool isTemplateInstance);
    void ApplyComponents(GameObject& object, const nlohmann::json& list, bool isOverride);
    void ApplyFields(Component& component, const nlohmann::json& entry);
    void ApplyOverrides(GameObject& root, const nlohmann::json& overrides);

    LoadContext& ctx_;
    std::vector<GameObject*> created_;
};

}  // namespace fb
