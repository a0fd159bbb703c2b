#pragma once
// The property panel's rows of an object, made from the field tables of its components, so a
// component's new field shows up with no editor code: every public field of the object's own
// components and of its parts' (a monster's body), each component under a heading, but not a
// part's look (its renderers, animators and sounds; a renderer that shows a text, as a sign's
// board, counts), and no references (links are drawn and made by dragging; effects and sounds
// are the template's). Values are written as the scene files have them, with numbers kept
// short, and read back the same way.
//
// Keys: "Type.field" for the object's own components, "Part/Path:Type.field" for a part's.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "game/editor/PropertyPanel.h"

namespace fb {
class GameObject;
}

namespace game::FieldRows {

// The rows of `object`'s components (and its parts' that hold a text), `prefix` before each key.
std::vector<PropertyPanel::Property> Of(const fb::GameObject& object, const std::string& prefix = "");

struct Key {
    std::string part;       // "" for the object itself
    std::string component;
    std::string field;
};
std::optional<Key> ParseKey(const std::string& key);

// A value as the panel shows it: a string as it stands (a line feed as \n), anything else as
// compact JSON with numbers to six significant digits.
std::string Shown(const nlohmann::json& value);
// What the player typed, for a field whose value is now `current`: a string as typed (\n a line
// feed); else JSON, or for a list some numbers apart by commas or spaces. Null, with why, for
// what reads as neither.
nlohmann::json Read(const std::string& text, const nlohmann::json& current, std::string& why);

}  // namespace game::FieldRows
