/*
 * Builds the editor's undoable steps as plain data. Each edit function reads a const
 * LevelDocument, alters a JSON copy of the objects concerned and returns a LevelEdit: a label and
 * a list of changes, each an index with the object before and after. A null "before" inserts and a
 * null "after" removes. Indices count on the earlier changes of the same edit having been applied,
 * so the order in the list matters. An edit without changes means the request was refused or would
 * alter nothing. NewLevel is the exception, as it builds a whole document and applies edits to it
 * itself.
 */
#include "game/editor/LevelEdits.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

namespace game::LevelEdits {
namespace {

using nlohmann::json;

// Where a new level's pieces stand: a flat ground at y -2 from the spawn spot to the portal.
constexpr fb::Vec2 kNewSpawn{-6, -1.4f};
constexpr fb::Vec2 kNewTopLeft{-10, 6};
constexpr fb::Vec2 kNewBottomRight{30, -8};
// The ground line runs well past both edge markers (x -10 and x 30), so its ends lie outside them.
constexpr fb::Vec2 kNewGroundFrom{-40, -2};
constexpr fb::Vec2 kNewGroundTo{60, -2};
constexpr fb::Vec2 kNewPortal{12, -0.9f};
constexpr float kTerrainEdgeWidth = 0.3f;
constexpr float kTerrainFriction = 0.6f;

// Numbers written by this code pass through Rounded, so the JSON holds short decimals and equal
// placements compare equal.
json Number(float v) { return Rounded(v); }
json Point(fb::Vec2 p) { return json::array({Rounded(p.x), Rounded(p.y)}); }
json Position3(fb::Vec2 p, float z = 0) { return json::array({Rounded(p.x), Rounded(p.y), Rounded(z)}); }
json ColorJson(fb::Color c) { return json::array({Rounded(c.r), Rounded(c.g), Rounded(c.b), Rounded(c.a)}); }

bool IsTemplateInstance(const json& object) { return !LevelDocument::TemplateOf(object).empty(); }

// The first entry of `type` in a "components" list, made when `create` and there is none.
json* ComponentEntry(json& holder, const std::string& type, bool create) {
    // A "components" value that is not a list counts as missing, and with `create` it is replaced
    // by an empty list.
    if (!holder.contains("components") || !holder["components"].is_array()) {
        if (!create) return nullptr;
        holder["components"] = json::array();
    }
    for (json& c : holder["components"]) {
        // The default is a null json rather than a string: value() with a string default would
        // throw on a "type" that is not a string, while this merely fails to match.
        if (c.is_object() && c.value("type", json()) == type) return &c;
    }
    if (!create) return nullptr;
    holder["components"].push_back(json{{"type", type}});
    // The pointer leads into the list itself, so adding or erasing entries can leave it dangling.
    // Use it before the list changes again.
    return &holder["components"].back();
}

// Drops what an override no longer says: an entry with nothing but its type on a template
// instance, an empty list, an empty override.
void Tidy(json& holder, bool templateInstance) {
    if (holder.contains("components") && holder["components"].is_array()) {
        json& list = holder["components"];
        // On a plain object an entry with nothing but its type is a real component with default
        // fields, so only a template instance may lose it.
        if (templateInstance) {
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [](const json& c) { return c.is_object() && c.size() == 1 && c.contains("type"); }),
                       list.end());
        }
        // Dropping the empty list makes an object whose last link was removed equal to one that
        // never had any, so comparisons see no false difference.
        if (list.empty()) holder.erase("components");
    }
}

// The object, or the child at `part` ("A/B") of a plain object, or the override entry for
// `part` on a template instance; null when a plain object has no such child.
json* PartOf(json& object, const std::string& part, bool create) {
    if (part.empty()) return &object;
    if (IsTemplateInstance(object)) {
        // An instance keeps its changes in a flat table: the whole path "A/B" is one key here and
        // is not walked child by child.
        if (!object.contains("overrides") || !object["overrides"].is_object()) {
            if (!create) return nullptr;
            object["overrides"] = json::object();
        }
        json& overrides = object["overrides"];
        if (!overrides.contains(part)) {
            if (!create) return nullptr;
            overrides[part] = json::object();
        }
        return &overrides[part];
    }
    json* at = &object;
    size_t from = 0;
    // For "A/B" the first round takes "A" and sets `from` to 2; the second finds no further slash,
    // takes "B" and stops. `create` plays no part here, as children of a plain object are not
    // made.
    while (from <= part.size()) {
        const size_t slash = part.find('/', from);
        const std::string name = part.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        json* next = nullptr;
        if (at->contains("children") && (*at)["children"].is_array()) {
            for (json& child : (*at)["children"]) {
                if (child.is_object() && child.value("name", json()) == name) {
                    next = &child;
                    break;
                }
            }
        }
        if (!next) return nullptr;
        at = next;
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return at;
}

// Stores the object as it stands now beside its new form, which is what lets the step be taken
// back.
ObjectChange Replace(const LevelDocument& doc, size_t index, json after) {
    return {index, doc.At(index), std::move(after)};
}

// Makes an edit of at most one change. If `after` equals the present object the list stays empty,
// so a step that does nothing can be told by its missing changes.
LevelEdit One(std::string what, const LevelDocument& doc, size_t index, json after) {
    LevelEdit edit{std::move(what), {}};
    if (after != doc.At(index)) edit.changes.push_back(Replace(doc, index, std::move(after)));
    return edit;
}

// Markers such as the spawn spot can be moved but not removed, which is the whole difference
// between this and Removable.
bool Movable(const json& object) {
    const LevelPartKind kind = LevelDocument::KindOf(object);
    return kind == LevelPartKind::Marker || kind == LevelPartKind::Terrain || kind == LevelPartKind::Object;
}

bool Removable(const json& object) {
    const LevelPartKind kind = LevelDocument::KindOf(object);
    return kind == LevelPartKind::Terrain || kind == LevelPartKind::Object;
}

// For labels: with "Box" and "objects", 1 gives "Box" and 3 gives "3 objects". Zero takes the
// plural form too.
std::string Counted(size_t n, const char* one, const char* many) {
    return n == 1 ? std::string(one) : std::to_string(n) + " " + many;
}

// The TerrainPath and collider entries that hold the line's points.
std::vector<json*> PointLists(json& object) {
    std::vector<json*> lists;
    if (!object.contains("components") || !object["components"].is_array()) return lists;
    // Entries are chosen by having a "points" list, not by type, so the drawn path and its
    // collider are edited together.
    for (json& c : object["components"]) {
        if (c.is_object() && c.contains("points") && c["points"].is_array()) lists.push_back(&c["points"]);
    }
    return lists;
}

// Recolours an existing TerrainPath and adds none. `closed` picks the rock colours, otherwise the
// ground colours are used.
void Colour(json& object, bool closed, const TerrainPalette& palette) {
    if (json* path = ComponentEntry(object, "TerrainPath", false)) {
        (*path)["color"] = ColorJson(closed ? palette.rock : palette.ground);
        (*path)["edgeColor"] = ColorJson(closed ? palette.rockEdge : palette.groundEdge);
    }
}

// Path and collider get the same points, so what is seen is what is hit. An open line has a
// "bottom" and an EdgeCollider2D; a closed one has no "bottom" and a ChainCollider2D. SetClosed
// must keep to the same pairing.
json TerrainObject(const std::string& name, const std::vector<fb::Vec2>& points, bool closed,
                   const TerrainPalette& palette) {
    json line = json::array();
    for (fb::Vec2 p : points) line.push_back(Point(p));
    json path = {{"type", "TerrainPath"}, {"points", line}, {"closed", closed}, {"edgeWidth", Number(kTerrainEdgeWidth)}};
    if (!closed) path["bottom"] = Number(GROUND_BOTTOM);
    json collider = {{"type", closed ? "ChainCollider2D" : "EdgeCollider2D"}, {"points", line},
                     {"friction", Number(kTerrainFriction)}};
    // No position is written. Moving terrain later adds or changes "position" and leaves the
    // points, which are local to the object, untouched.
    json object = {{"name", name}, {"layer", TERRAIN_LAYER}, {"components", json::array({path, collider})}};
    Colour(object, closed, palette);
    return object;
}

json PlacedObject(const std::string& templateName, const std::string& name, fb::Vec2 at) {
    return {{"template", templateName}, {"name", name}, {"position", Position3(at)}};
}

}  // namespace

// Rounds to three decimals as a double. 0.3f widens to about 0.300000012, becomes 300 after
// scaling and rounding, and is stored as 0.3. A tiny -0.0004 rounds to negative zero, which the
// last line turns into 0.
double Rounded(float value) {
    const double rounded = std::round(static_cast<double>(value) * 1000.0) / 1000.0;
    return rounded == 0 ? 0.0 : rounded;  // never "-0"
}

// A missing or malformed position gives the default Vec2 instead of an error, so callers can add
// an offset without checking.
fb::Vec2 PositionOf(const json& object) {
    const auto p = object.find("position");
    if (p == object.end() || !p->is_array() || p->size() < 2 || !(*p)[0].is_number() || !(*p)[1].is_number()) return {};
    return {(*p)[0].get<float>(), (*p)[1].get<float>()};
}

float RotationOf(const json& object) {
    const auto r = object.find("rotation");
    return r != object.end() && r->is_number() ? r->get<float>() : 0.0f;
}

// Reads the first TerrainPath and ignores later ones. Entries that are not a pair of numbers are
// skipped, so the result can be shorter than the stored list. Without a TerrainPath the points are
// empty and `closed` is false.
std::vector<fb::Vec2> TerrainPoints(const json& object, bool* closed) {
    std::vector<fb::Vec2> points;
    if (closed) *closed = false;
    const auto components = object.find("components");
    if (components == object.end() || !components->is_array()) return points;
    for (const json& c : *components) {
        if (!c.is_object() || c.value("type", json()) != "TerrainPath") continue;
        // A path that leaves out "closed" counts as closed, which is why TerrainObject writes the
        // field for open lines too.
        if (closed) *closed = c.value("closed", json(true)) == json(true);
        const auto list = c.find("points");
        if (list == c.end() || !list->is_array()) return points;
        for (const json& p : *list) {
            if (p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number()) {
                points.push_back({p[0].get<float>(), p[1].get<float>()});
            }
        }
        return points;
    }
    return points;
}

// Lists the fixed parts as a scene and imports them, then adds the ground and the portal through
// the same edits the user's actions use. Those two come last because they ask the document for a
// free name and for its count.
LevelDocument NewLevel(const TerrainPalette& palette, const std::string& maker) {
    json objects = json::array();
    objects.push_back({{"template", LevelDocument::CAMERA_TEMPLATE},
                       {"position", Position3({0, 0}, -10)},
                       {"components", json::array({{{"type", "Camera"}, {"background", ColorJson(palette.sky)}}})}});
    objects.push_back({{"template", LevelDocument::EFFECTS_TEMPLATE}});
    json music = {{"template", LevelDocument::MUSIC_TEMPLATE}};
    // Without music in the palette, no clip is written and the music object stays as its template
    // has it.
    if (!palette.music.empty()) {
        music["components"] = json::array({{{"type", "AudioSource"}, {"clip", {{"clip", palette.music}}}}});
    }
    objects.push_back(music);
    objects.push_back({{"name", LevelDocument::SPAWN_SPOT}, {"position", Position3(kNewSpawn)}});
    objects.push_back({{"name", LevelDocument::EDGE_TOP_LEFT}, {"position", Position3(kNewTopLeft)}});
    objects.push_back({{"name", LevelDocument::EDGE_BOTTOM_RIGHT}, {"position", Position3(kNewBottomRight)}});
    objects.push_back({{"template", LevelDocument::MANAGER_TEMPLATE},
                       {"components", json::array({{{"type", MODE_COMPONENT}, {"Maker", maker}, {"Par", 0}}})}});
    for (const json& hill : palette.backdrop) objects.push_back(hill);
    LevelDocument doc;
    std::string error;
    LevelDocument::ImportScene(json{{"objects", objects}}, doc, error);
    doc.Apply(AddTerrain(doc, {kNewGroundFrom, kNewGroundTo}, false, palette));
    doc.Apply(Place(doc, "Portal", kNewPortal));
    return doc;
}

// Appends: the index equals the present count and "before" is null.
LevelEdit Place(const LevelDocument& doc, const std::string& templateName, fb::Vec2 at) {
    const std::string name = doc.FreeName(templateName);
    return {"Place " + name, {{doc.Count(), nullptr, PlacedObject(templateName, name, at)}}};
}

LevelEdit PlacePair(const LevelDocument& doc, const std::string& templateName, fb::Vec2 at, fb::Vec2 apart,
                    const std::string& component, const std::string& field) {
    // The scratch copy takes in the first piece so that FreeName gives the second another name.
    // Asked twice of the unchanged document, it would give the same name both times.
    LevelDocument scratch = doc;
    LevelEdit edit = Place(scratch, templateName, at);
    scratch.Apply(edit);
    LevelEdit second = Place(scratch, templateName, at + apart);
    scratch.Apply(second);
    // The links can be written only now, when both names are known. With 10 objects in the level
    // the pieces go in at 10 and 11, the second index counting on the first insertion.
    json first = edit.changes[0].after;
    json other = second.changes[0].after;
    const std::string firstName = LevelDocument::NameOf(first), otherName = LevelDocument::NameOf(other);
    (*ComponentEntry(first, component, true))[field] = {{"object", otherName}};
    (*ComponentEntry(other, component, true))[field] = {{"object", firstName}};
    return {"Place " + firstName + " and " + otherName,
            {{doc.Count(), nullptr, std::move(first)}, {doc.Count() + 1, nullptr, std::move(other)}}};
}

LevelEdit Move(const LevelDocument& doc, const std::vector<std::string>& names, fb::Vec2 by) {
    LevelEdit edit{"", {}};
    size_t moved = 0;
    for (const std::string& name : names) {
        const auto index = doc.Find(name);
        // Unknown names and parts that may not move are passed over, and the rest of the selection
        // still moves.
        if (!index || !Movable(doc.At(*index))) continue;
        json after = doc.At(*index);
        const fb::Vec2 at = PositionOf(after) + by;
        // The old depth is read back because Position3 would otherwise write 0 and change the
        // object's z.
        float z = 0;
        if (after.contains("position") && after["position"].is_array() && after["position"].size() == 3 &&
            after["position"][2].is_number()) {
            z = after["position"][2].get<float>();
        }
        after["position"] = Position3(at, z);
        // Positions are rounded, so a shift too small to show in three decimals adds no change.
        if (after != doc.At(*index)) {
            edit.changes.push_back(Replace(doc, *index, std::move(after)));
            ++moved;
        }
    }
    edit.what = "Move " + (moved == 1 ? names.front() : std::to_string(moved) + " objects");
    return edit;
}

LevelEdit Rotate(const LevelDocument& doc, const std::vector<std::string>& names, float degrees) {
    LevelEdit edit{"", {}};
    for (const std::string& name : names) {
        const auto index = doc.Find(name);
        // Terrain and markers in the selection are not turned.
        if (!index || LevelDocument::KindOf(doc.At(*index)) != LevelPartKind::Object) continue;
        json after = doc.At(*index);
        // fmod keeps the sign, so 30 turned by -90 gives -60, and adding 360 makes it 300. The
        // stored angle stays within one turn.
        float turned = std::fmod(RotationOf(after) + degrees, 360.0f);
        if (turned < 0) turned += 360;
        // A full turn, such as 270 plus 90, drops the key instead of storing 0, since RotationOf
        // reads a missing rotation as 0. The test against 360 catches tiny negative angles that
        // the line above lifted to just under a full turn.
        if (std::fabs(turned) < 1e-4f || std::fabs(turned - 360) < 1e-4f) {
            after.erase("rotation");
        } else {
            after["rotation"] = Number(turned);
        }
        if (after != doc.At(*index)) edit.changes.push_back(Replace(doc, *index, std::move(after)));
    }
    edit.what = "Rotate " + Counted(edit.changes.size(), names.empty() ? "" : names.front().c_str(), "objects");
    return edit;
}

// One edit both clears the links to the removed objects and removes them, so undoing it brings
// back the objects together with their links.
LevelEdit Remove(const LevelDocument& doc, const std::vector<std::string>& names) {
    std::set<std::string> going;
    std::vector<size_t> indices;
    for (const std::string& name : names) {
        const auto index = doc.Find(name);
        // A name given twice must count once: a second removal at the same index would hit the
        // object that had moved up into its place.
        if (!index || !Removable(doc.At(*index)) || going.count(name)) continue;
        going.insert(name);
        indices.push_back(*index);
    }
    if (indices.empty()) return {};
    LevelEdit edit{"Remove " + Counted(indices.size(), LevelDocument::NameOf(doc.At(indices.front())).c_str(), "objects"),
                   {}};
    // The links to what goes first, while every index is still as it is.
    for (size_t i = 0; i < doc.Count(); ++i) {
        const json& object = doc.At(i);
        // Objects that are going keep their links, so their "before" is complete when the step is
        // undone.
        if (going.count(LevelDocument::NameOf(object)) || !object.contains("components")) continue;
        json after = object;
        for (json& c : after["components"]) {
            if (!c.is_object()) continue;
            for (auto it = c.begin(); it != c.end();) {
                const std::string to = LevelDocument::ReferenceTarget(*it);
                // erase returns the following entry, so the iterator is advanced only when nothing
                // was erased.
                it = !to.empty() && going.count(to) ? c.erase(it) : std::next(it);
            }
        }
        Tidy(after, IsTemplateInstance(after));
        if (after != object) edit.changes.push_back(Replace(doc, i, std::move(after)));
    }
    // Sorting through reverse iterators gives the highest index first. With 3 and 7 going, 7 is
    // removed first and 3 still names the right object; the other way round, 7 would have become
    // 6.
    std::sort(indices.rbegin(), indices.rend());
    for (size_t index : indices) edit.changes.push_back({index, doc.At(index), nullptr});
    return edit;
}

// Works in two passes: the first names and shifts the copies, the second redirects links between
// them. `copies` receives the new names in the order of `names`, without those skipped.
LevelEdit Duplicate(const LevelDocument& doc, const std::vector<std::string>& names, fb::Vec2 by,
                    std::vector<std::string>& copies) {
    copies.clear();
    LevelDocument scratch = doc;
    std::map<std::string, std::string> renamed;
    std::vector<json> made;
    for (const std::string& name : names) {
        const auto index = doc.Find(name);
        if (!index || !Removable(doc.At(*index)) || renamed.count(name)) continue;
        json copy = doc.At(*index);
        std::string base = LevelDocument::TemplateOf(copy);
        // The new name grows from the template's name, or for a plain object from its own name
        // without trailing digits: "Rock12" gives "Rock". A name of digits alone would leave
        // nothing, hence "Object".
        if (base.empty()) {
            base = name;
            while (!base.empty() && std::isdigit(static_cast<unsigned char>(base.back()))) base.pop_back();
            if (base.empty()) base = "Object";
        }
        const std::string fresh = scratch.FreeName(base);
        copy["name"] = fresh;
        copy["position"] = Position3(PositionOf(copy) + by);
        // Each copy joins the scratch document so that the next FreeName cannot hand out the same
        // name again.
        scratch.Apply({"", {{scratch.Count(), nullptr, copy}}});
        renamed[name] = fresh;
        copies.push_back(fresh);
        made.push_back(std::move(copy));
    }
    LevelEdit edit{"Duplicate " + Counted(made.size(), names.empty() ? "" : names.front().c_str(), "objects"), {}};
    // This waits until `renamed` is complete, because a copy may link to an object that comes
    // later in the selection. Links within the selection then lead to the copies, while links to
    // objects outside it keep their target.
    for (json& copy : made) {
        if (copy.contains("components") && copy["components"].is_array()) {
            for (json& c : copy["components"]) {
                if (!c.is_object()) continue;
                for (auto& [field, value] : c.items()) {
                    const auto to = renamed.find(LevelDocument::ReferenceTarget(value));
                    if (to != renamed.end()) value = {{"object", to->second}};
                }
            }
        }
        edit.changes.push_back({doc.Count() + edit.changes.size(), nullptr, std::move(copy)});
    }
    return edit;
}

// Sets a reference field, or clears it when `to` is empty. Unknown objects and a link to itself
// are refused with an empty edit.
LevelEdit Link(const LevelDocument& doc, const std::string& from, const std::string& component,
               const std::string& field, const std::string& to) {
    const auto index = doc.Find(from);
    if (!index || (!to.empty() && !doc.Find(to)) || from == to) return {};
    json after = doc.At(*index);
    if (to.empty()) {
        // Looked up without creating, so clearing a link that is not there leaves the object equal
        // and gives no change.
        if (json* entry = ComponentEntry(after, component, false)) entry->erase(field);
        Tidy(after, IsTemplateInstance(after));
        return One("Unlink " + from, doc, *index, std::move(after));
    }
    (*ComponentEntry(after, component, true))[field] = {{"object", to}};
    return One("Link " + from + " to " + to, doc, *index, std::move(after));
}

LevelEdit SetField(const LevelDocument& doc, const std::string& name, const std::string& part,
                   const std::string& component, const std::string& field, const json& value) {
    const auto index = doc.Find(name);
    // "type" is the key by which ComponentEntry finds its entry; writing it would turn the entry
    // into another component.
    if (!index || field == "type") return {};
    json after = doc.At(*index);
    const bool instance = IsTemplateInstance(after);
    // May create an override on the way, but only in the copy, so a refusal further down leaves no
    // trace in the level.
    json* holder = PartOf(after, part, true);
    if (!holder) return {};
    // An instance may lack the entry because it lists only what differs from its template, so one
    // is made. On a plain object a missing entry means there is no such component, and the edit is
    // refused.
    json* entry = ComponentEntry(*holder, component, instance);
    if (!entry) return {};
    (*entry)[field] = value;
    return One("Set " + component + "." + field + " of " + name, doc, *index, std::move(after));
}

// Accepts these two keys alone. The value is stored as it comes, without rounding, so its shape
// must already be the one the key expects.
LevelEdit SetPlacement(const LevelDocument& doc, const std::string& name, const std::string& key, const json& value) {
    const auto index = doc.Find(name);
    if (!index || !Movable(doc.At(*index)) || (key != "position" && key != "rotation")) return {};
    json after = doc.At(*index);
    after[key] = value;
    return One("Set the " + key + " of " + name, doc, *index, std::move(after));
}

// Moves a child within its object, in local coordinates. On a template instance this writes an
// override for the part; the object itself, an empty `part`, is refused here.
LevelEdit MovePart(const LevelDocument& doc, const std::string& name, const std::string& part, fb::Vec2 local) {
    const auto index = doc.Find(name);
    if (!index || part.empty() || !Removable(doc.At(*index))) return {};
    json after = doc.At(*index);
    json* holder = PartOf(after, part, true);
    if (!holder) return {};
    (*holder)["position"] = Position3(local);
    return One("Move " + name + "/" + part, doc, *index, std::move(after));
}

LevelEdit AddTerrain(const LevelDocument& doc, const std::vector<fb::Vec2>& points, bool closed,
                     const TerrainPalette& palette) {
    // A closed shape needs three points and an open line two. RemovePoint keeps the same minimum.
    if (points.size() < (closed ? 3u : 2u)) return {};
    const std::string name = doc.FreeName(closed ? "Rock" : "Ground");
    return {"Draw " + name, {{doc.Count(), nullptr, TerrainObject(name, points, closed, palette)}}};
}

namespace {

// Changes every point list of terrain object `name` with `change`; empty when it refuses.
template <class F>
LevelEdit EditPoints(const LevelDocument& doc, const std::string& name, std::string what, F change) {
    const auto index = doc.Find(name);
    if (!index || LevelDocument::KindOf(doc.At(*index)) != LevelPartKind::Terrain) return {};
    json after = doc.At(*index);
    bool closed = false;
    TerrainPoints(after, &closed);
    // The same change runs on the path's list and the collider's. If either refuses, the whole
    // copy is dropped, so the two cannot drift apart.
    for (json* list : PointLists(after)) {
        if (!change(*list, closed)) return {};
    }
    return One(std::move(what), doc, *index, std::move(after));
}

}  // namespace

LevelEdit InsertPoint(const LevelDocument& doc, const std::string& name, size_t index, fb::Vec2 local) {
    return EditPoints(doc, name, "Add a point to " + name, [&](json& list, bool) {
        // An index equal to the size is allowed and adds the point at the end.
        if (index > list.size()) return false;
        list.insert(list.begin() + static_cast<long>(index), Point(local));
        return true;
    });
}

LevelEdit MovePoint(const LevelDocument& doc, const std::string& name, size_t index, fb::Vec2 local) {
    return EditPoints(doc, name, "Move a point of " + name, [&](json& list, bool) {
        if (index >= list.size()) return false;
        list[index] = Point(local);
        return true;
    });
}

LevelEdit RemovePoint(const LevelDocument& doc, const std::string& name, size_t index) {
    return EditPoints(doc, name, "Remove a point of " + name, [&](json& list, bool closed) {
        // Refuses to go below the smallest valid shape: a triangle stays at three points, an open
        // line at two.
        if (index >= list.size() || list.size() <= (closed ? 3u : 2u)) return false;
        list.erase(list.begin() + static_cast<long>(index));
        return true;
    });
}

// Converts in place, so name, position, points and friction survive. Only "closed", "bottom", the
// collider's type and the colours change.
LevelEdit SetClosed(const LevelDocument& doc, const std::string& name, bool closed, const TerrainPalette& palette) {
    const auto index = doc.Find(name);
    if (!index || LevelDocument::KindOf(doc.At(*index)) != LevelPartKind::Terrain) return {};
    bool wasClosed = false;
    const std::vector<fb::Vec2> points = TerrainPoints(doc.At(*index), &wasClosed);
    // Three points are asked for because a line of two encloses nothing when closed.
    if (wasClosed == closed || points.size() < 3) return {};
    json after = doc.At(*index);
    for (json& c : after["components"]) {
        if (!c.is_object()) continue;
        const json type = c.value("type", json());
        if (type == "TerrainPath") {
            c["closed"] = closed;
            if (closed) {
                c.erase("bottom");
            } else {
                c["bottom"] = Number(GROUND_BOTTOM);
            }
        } else if (type == "EdgeCollider2D" || type == "ChainCollider2D") {
            c["type"] = closed ? "ChainCollider2D" : "EdgeCollider2D";
        }
    }
    Colour(after, closed, palette);
    return One((closed ? "Close " : "Open ") + name, doc, *index, std::move(after));
}

// Restyles the level in one undoable step. Replacements in place come first, while all indices are
// still the original ones; the backdrop, which can change the number of objects, is exchanged
// last.
LevelEdit SetPalette(const LevelDocument& doc, const TerrainPalette& palette) {
    LevelEdit edit{"Use the " + palette.caption + " palette", {}};
    std::vector<size_t> backdrop;
    for (size_t i = 0; i < doc.Count(); ++i) {
        const json& object = doc.At(i);
        json after = object;
        const std::string templ = LevelDocument::TemplateOf(object);
        const LevelPartKind kind = LevelDocument::KindOf(object);
        if (templ == LevelDocument::CAMERA_TEMPLATE) {
            (*ComponentEntry(after, "Camera", true))["background"] = ColorJson(palette.sky);
        } else if (templ == LevelDocument::MUSIC_TEMPLATE) {
            if (palette.music.empty()) {
                // Looked up without creating, and tidied afterwards, so a music object that had no
                // clip of its own yields no change.
                if (json* source = ComponentEntry(after, "AudioSource", false)) source->erase("clip");
                Tidy(after, true);
            } else {
                (*ComponentEntry(after, "AudioSource", true))["clip"] = {{"clip", palette.music}};
            }
        } else if (kind == LevelPartKind::Terrain) {
            bool closed = false;
            TerrainPoints(object, &closed);
            Colour(after, closed, palette);
        } else if (kind == LevelPartKind::Backdrop) {
            // Collected in ascending order, which the code below relies on: the first entry is the
            // lowest index and the reverse walk goes from the highest down.
            backdrop.push_back(i);
            continue;
        }
        if (after != object) edit.changes.push_back(Replace(doc, i, std::move(after)));
    }
    // The hills: the old ones go, the new ones come where the first of them stood.
    size_t at = backdrop.empty() ? doc.Count() : backdrop.front();
    json current = json::array();
    for (size_t i : backdrop) current.push_back(doc.At(i));
    // When the hills already match the palette, in the same order, they are left alone and the
    // edit holds only the replacements.
    if (current == palette.backdrop) return edit;
    // With hills at 4, 5 and 6, the removals run 6, 5, 4, so none shifts an index still to come.
    // The new hills then go in at 4, 5 and so on. A level without hills gets them at its end.
    for (auto i = backdrop.rbegin(); i != backdrop.rend(); ++i) edit.changes.push_back({*i, doc.At(*i), nullptr});
    for (const json& hill : palette.backdrop) edit.changes.push_back({at++, nullptr, hill});
    return edit;
}

}  // namespace game::LevelEdits
