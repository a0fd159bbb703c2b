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

    GameObject* Build(const nlohmann::json& desc, GameObject* parent);
    // The root of template `name`, with the template's own file as the context.
    GameObject* BuildTemplate(const std::string& name, GameObject* parent);
    const std::vector<GameObject*>& Created() const { return created_; }

private:
    void ApplyKeys(GameObject& object, const nlohmann::json& desc, bool isTemplateInstance);
    void ApplyComponents(GameObject& object, const nlohmann::json& list, bool isOverride);
    void ApplyFields(Component& component, const nlohmann::json& entry);
    void ApplyOverrides(GameObject& root, const nlohmann::json& overrides);

    LoadContext& ctx_;
    std::vector<GameObject*> created_;
};

}  // namespace fb
