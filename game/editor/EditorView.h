#pragma once
// The level as the editor shows it: each root object of the document built by the scene loader
// itself (so it looks exactly as it will in play) under one container, "EditorLevel", and built
// again whenever its JSON changes. The set-up (camera, sound players, level manager) is not
// built; links to other objects are left out of what is built, as the editor draws them itself
// and an object may name one that is not there yet. Sound sources are switched off, and the
// editor keeps the game's time still, so nothing moves or plays.
//
// It also answers what the pointer needs: which object is at a point, which lie in a box, an
// object's bounds, its handles (the bare markers its own components point at, as a monster's
// patrol points) and the fields through which it links to others.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/editor/LevelDocument.h"
#include "platform/base/Math.h"
#include "platform/core/Ref.h"

namespace fb {
class Component;
class Engine;
class GameObject;
}  // namespace fb

namespace game {

// A reference field of a root component through which an object links to another one.
struct LinkField {
    std::string component;
    std::string field;
    std::string targetType;  // the component the target must have; "" for any object
};

// How far `p` is from the segment a-b, and where along it (0 at a, 1 at b) the nearest point is.
float DistanceToSegment(fb::Vec2 p, fb::Vec2 a, fb::Vec2 b, float* along = nullptr);

class EditorView {
public:
    static constexpr const char* CONTAINER = "EditorLevel";

    explicit EditorView(fb::Engine& engine);
    ~EditorView();
    EditorView(const EditorView&) = delete;
    EditorView& operator=(const EditorView&) = delete;

    // Builds what is new or changed since the last call and removes what has gone.
    void Sync(const LevelDocument& doc);
    // The loader's refusal of `object` as the view would build it; empty when it builds.
    std::string Probe(const nlohmann::json& object);

    fb::GameObject* Root(const std::string& name) const;
    // What the loader said of an object it refused (left out of the view); empty when built.
    std::string ErrorOf(const std::string& name) const;
    LevelPartKind KindOf(const std::string& name) const;
    std::vector<std::string> Names() const;
    size_t BuiltCount() const;

    // The world box around what the object draws (a small box at its place when it draws nothing).
    fb::Box2 Bounds(const std::string& name) const;
    // The object at a world point: markers, then the smallest object, then terrain within
    // `reach` of its line or inside its shape; "" for none. Set-up and backdrop are never picked.
    std::string Pick(fb::Vec2 at, float reach) const;
    // The objects whose bounds' centre lies in the box.
    std::vector<std::string> Within(fb::Vec2 corner, fb::Vec2 otherCorner) const;

    struct Handle {
        std::string part;  // the child's name
        fb::Vec2 world;
    };
    std::vector<Handle> Handles(const std::string& name) const;
    std::vector<LinkField> LinkFields(const std::string& name) const;
    static std::vector<LinkField> LinkFieldsOf(const fb::GameObject& root);
    // Whether the object's root has a component of that type.
    bool Has(const std::string& name, const std::string& componentType) const;
    static bool HasComponent(const fb::GameObject& root, const std::string& componentType);

    // Shows the objects moved by `by` (a drag under way); the next Sync puts them where the
    // document says.
    void Offset(const std::vector<std::string>& names, fb::Vec2 by);
    // Switches off the objects whose bounds lie outside `area` (the camera's view with a margin)
    // and on again those inside: a level of a thousand objects draws only what can be seen.
    // Terrain and the backdrop always show (their fill reaches past their lines).
    void ShowWithin(const fb::Box2& area);

    // An object of the view made from `object` and kept switched off, for reading its fields (the
    // level's settings); replaced by the next call.
    fb::GameObject* Specimen(const nlohmann::json& object);

private:
    struct Piece {
        nlohmann::json builtFrom;
        fb::Ref<fb::GameObject> root;
        LevelPartKind kind = LevelPartKind::Object;
        std::string error;
        fb::Box2 bounds;
    };
    // Builds `object` under the container (active or not); null with `error` when refused.
    fb::GameObject* Build(const nlohmann::json& object, bool active, std::string& error);
    void Drop(Piece& piece);
    static fb::Box2 Measure(fb::GameObject& root, LevelPartKind kind);
    // Puts a built piece at `at` (its root's local position), its bounds going along.
    static void MoveTo(Piece& piece, fb::Vec3 at);

    fb::Engine& engine_;
    fb::Ref<fb::GameObject> container_;
    fb::Ref<fb::GameObject> specimen_;
    std::map<std::string, Piece> pieces_;
};

}  // namespace game
