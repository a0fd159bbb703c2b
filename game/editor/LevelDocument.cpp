/*
 * Keeps a level as a JSON array of root objects and answers questions about them by name, template
 * and kind. ImportScene fills the array and makes the names unique, Apply and Revert move it
 * forward and back by whole objects, and SceneText writes it out. The indices in an edit are used
 * unchecked, so an edit must meet the document in the state it was made for.
 */
#include "game/editor/LevelDocument.h"

#include <set>

namespace game {
namespace {

using nlohmann::json;

// The pointer leads into `object` and is good only while that is alive and unchanged. Null stands
// for a missing list as well as for one that is not an array.
const json* ComponentsOf(const json& object) {
    const auto c = object.find("components");
    return c != object.end() && c->is_array() ? &*c : nullptr;
}

bool HasTerrainPath(const json& object, bool fillingTheView) {
    const json* components = ComponentsOf(object);
    if (!components) return false;
    for (const json& c : *components) {
        if (!c.is_object() || c.value("type", json()) != "TerrainPath") continue;
        // A missing fillsView, or one that is not the boolean true, counts as not filling, so a
        // plain TerrainPath is terrain.
        const bool fills = c.value("fillsView", json(false)) == json(true);
        if (fills == fillingTheView) return true;
    }
    return false;
}

}  // namespace

std::optional<size_t> LevelDocument::Find(std::string_view name) const {
    for (size_t i = 0; i < objects_.size(); ++i) {
        if (NameOf(objects_[i]) == name) return i;
    }
    return std::nullopt;
}

std::optional<size_t> LevelDocument::FindTemplate(std::string_view templateName) const {
    for (size_t i = 0; i < objects_.size(); ++i) {
        if (TemplateOf(objects_[i]) == templateName) return i;
    }
    return std::nullopt;
}

std::string LevelDocument::NameOf(const json& object) {
    if (!object.is_object()) return "";
    if (const auto n = object.find("name"); n != object.end() && n->is_string()) return n->get<std::string>();
    return TemplateOf(object);
}

std::string LevelDocument::TemplateOf(const json& object) {
    if (!object.is_object()) return "";
    const auto t = object.find("template");
    return t != object.end() && t->is_string() ? t->get<std::string>() : "";
}

LevelPartKind LevelDocument::KindOf(const json& object) {
    const std::string templ = TemplateOf(object);
    // The template is tested before name and components, so an object of a set-up template is
    // Setup whatever else it holds.
    if (templ == CAMERA_TEMPLATE || templ == MANAGER_TEMPLATE || templ == MUSIC_TEMPLATE || templ == EFFECTS_TEMPLATE) {
        return LevelPartKind::Setup;
    }
    const std::string name = NameOf(object);
    if (name == SPAWN_SPOT || name == EDGE_TOP_LEFT || name == EDGE_BOTTOM_RIGHT) return LevelPartKind::Marker;
    if (HasTerrainPath(object, true)) return LevelPartKind::Backdrop;
    if (HasTerrainPath(object, false)) return LevelPartKind::Terrain;
    return LevelPartKind::Object;
}

std::string LevelDocument::FreeName(std::string_view base) const {
    std::set<std::string> taken;
    for (const json& o : objects_) taken.insert(NameOf(o));
    // With Crate1 and Crate3 taken, the base "Crate" gives Crate2.
    for (long n = 1;; ++n) {
        std::string name = std::string(base) + std::to_string(n);
        if (!taken.count(name)) return name;
    }
}

std::string LevelDocument::SceneText() const { return json{{"objects", objects_}}.dump(1) + "\n"; }

bool LevelDocument::ImportScene(const json& scene, LevelDocument& out, std::string& error) {
    if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array()) {
        error = "expected {\"objects\": [...]}";
        return false;
    }
    // The level is built apart and moved into `out` at the end, so a failed import leaves `out` as
    // it was.
    LevelDocument doc;
    std::set<std::string> seen;
    for (const json& object : scene["objects"]) {
        if (!object.is_object()) {
            error = "a root object is not a JSON object";
            return false;
        }
        json copy = object;
        const std::string name = NameOf(copy);
        if (name.empty() || seen.count(name)) {
            const std::string base = name.empty() ? "Object" : name;
            // FreeName sees only the objects taken in so far. Of two named Crate the second
            // becomes Crate1; a later object that was Crate1 from the start is then the duplicate
            // and becomes Crate11.
            copy["name"] = doc.FreeName(base);
        }
        seen.insert(NameOf(copy));
        doc.objects_.push_back(std::move(copy));
    }
    out = std::move(doc);
    return true;
}

// Changes run in order, and each index counts in the array as the changes before it left it.
void LevelDocument::Apply(const LevelEdit& edit) {
    for (const ObjectChange& c : edit.changes) {
        if (c.before.is_null()) {
            objects_.insert(objects_.begin() + static_cast<long>(c.index), c.after);
        } else if (c.after.is_null()) {
            objects_.erase(objects_.begin() + static_cast<long>(c.index));
        } else {
            objects_[c.index] = c.after;
        }
    }
}

// Runs backwards, so each index meets the array as it was right after that change. If c was
// removed at 2 from [a, b, c] and then a at 0, a goes back in at 0 first and c at 2 after it.
void LevelDocument::Revert(const LevelEdit& edit) {
    for (auto c = edit.changes.rbegin(); c != edit.changes.rend(); ++c) {
        if (c->before.is_null()) {
            objects_.erase(objects_.begin() + static_cast<long>(c->index));
        } else if (c->after.is_null()) {
            objects_.insert(objects_.begin() + static_cast<long>(c->index), c->before);
        } else {
            objects_[c->index] = c->before;
        }
    }
}

std::string LevelDocument::ReferenceTarget(const json& value) {
    if (!value.is_object() || value.size() != 1) return "";
    const auto o = value.find("object");
    if (o == value.end() || !o->is_string()) return "";
    std::string path = o->get<std::string>();
    if (!path.empty() && path[0] == '/') path.erase(0, 1);
    // "Door" and "/Door" both name the root object Door; "Door/Handle" names a child and gives "".
    return path.find('/') == std::string::npos ? path : "";
}

std::vector<LevelDocument::Link> LevelDocument::Links() const {
    std::vector<Link> links;
    for (const json& object : objects_) {
        const json* components = ComponentsOf(object);
        if (!components) continue;
        for (const json& c : *components) {
            if (!c.is_object()) continue;
            for (const auto& [field, value] : c.items()) {
                const std::string to = ReferenceTarget(value);
                if (!to.empty() && Find(to)) links.push_back({NameOf(object), c.value("type", ""), field, to});
            }
        }
    }
    return links;
}

}  // namespace game
