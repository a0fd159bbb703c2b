/*
 * Keeps a live scene object for each part of the level document and answers questions about where
 * those objects are. Sync compares the document with the map of pieces, keyed by name, and keeps,
 * moves, rebuilds or drops each one; Build and Measure make a piece and its stored bounds. The
 * queries read that map, so they show the document as of the last Sync, plus any shift Offset has
 * added since. The JSON stored with a piece is the base for both the next comparison and a drag.
 */
#include "game/editor/EditorView.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/data/JsonSceneLoader.h"
#include "platform/render/Renderer.h"
#include "platform/render/TerrainPath.h"

namespace game {
namespace {

using nlohmann::json;

// Markers draw nothing themselves; this is how far around their place they are picked.
constexpr float kMarkerReach = 0.45f;
// An object that draws nothing is picked this far around its place.
constexpr float kBareReach = 0.3f;

// What the view builds of a root object: the object without its links to others.
json WithoutLinks(const json& object) {
    // Works on a copy, since the caller's JSON is what Sync stores and compares. An object without
    // a components array is returned as it is.
    json copy = object;
    if (!copy.contains("components") || !copy["components"].is_array()) return copy;
    for (json& c : copy["components"]) {
        if (!c.is_object()) continue;
        for (auto it = c.begin(); it != c.end();) {
            // A link is an object value whose single key is "object"; a value with any further key
            // stays. Erasing returns the next iterator, so the loop must not step again after it.
            const bool reference = it->is_object() && it->size() == 1 && it->contains("object");
            it = reference ? c.erase(it) : std::next(it);
        }
    }
    return copy;
}

// Edges count as inside.
bool Contains(const fb::Box2& box, fb::Vec2 p) {
    return std::fabs(p.x - box.center.x) <= box.extents.x && std::fabs(p.y - box.center.y) <= box.extents.y;
}

bool InsidePolygon(fb::Vec2 p, const std::vector<fb::Vec2>& polygon) {
    // Counts how many edges a ray from `p` towards larger x crosses; an odd count means inside.
    // `j` trails `i` by one and starts at the last point, so the closing edge is tested too.
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const fb::Vec2 a = polygon[i], b = polygon[j];
        // The first test holds only when the edge's ends lie on different sides of p.y, so b.y -
        // a.y is never zero in the division. For the edge (4,0)-(4,4) and p (1,2) the crossing is
        // at x 4, and 1 < 4 flips the result.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// The line of a terrain object in world units, and whether it is closed.
std::vector<fb::Vec2> WorldLine(const fb::GameObject& root, bool& closed) {
    // Without a TerrainPath the line is empty and `closed` keeps the caller's value, so callers
    // set it to false first.
    const auto* path = root.GetComponent<fb::TerrainPath>();
    if (!path) return {};
    closed = path->closed;
    // A copy: the transform below writes in place and must not change the path's own points.
    std::vector<fb::Vec2> line = path->points;
    root.TransformPoints(line.data(), line.size());
    return line;
}

// Fields are recognised as object references by comparing their codec's address with this one.
const fb::FieldCodec& ObjectCodec() { return fb::CodecOf<fb::Ref<fb::GameObject>>(); }

// A root object's position as its JSON has it (absent: the origin).
fb::Vec3 PlacedAt(const json& object) {
    // Reads as many axes as the array has: [2, 5] sets x and y and leaves z at its default. An
    // entry that is not a number is skipped.
    const auto p = object.find("position");
    fb::Vec3 at;
    if (p == object.end() || !p->is_array()) return at;
    float* axes[] = {&at.x, &at.y, &at.z};
    for (size_t i = 0; i < 3 && i < p->size(); ++i) {
        if ((*p)[i].is_number()) *axes[i] = (*p)[i].get<float>();
    }
    return at;
}

// Whether two versions of an object differ in nothing but their position.
bool OnlyMoved(const json& a, const json& b) {
    // Erasing a missing key does nothing, so an object without a position and one with it can
    // still compare equal.
    json x = a, y = b;
    x.erase("position");
    y.erase("position");
    return x == y;
}

}  // namespace

float DistanceToSegment(fb::Vec2 p, fb::Vec2 a, fb::Vec2 b, float* along) {
    const fb::Vec2 ab = b - a;
    const float length = ab.LengthSquared();
    // Projects `p` on the line and clamps to the ends. For a (0,0), b (4,0) and p (1,3) it is 4 /
    // 16 = 0.25, so the nearest point is (1,0) and the distance 3. When both ends coincide, t
    // stays 0 and the distance is to `a`.
    const float t = length > 0 ? std::clamp(fb::Dot(p - a, ab) / length, 0.0f, 1.0f) : 0.0f;
    if (along) *along = t;
    return fb::Distance(p, a + ab * t);
}

EditorView::EditorView(fb::Engine& engine) : engine_(engine) {
    container_ = engine.CreateObject(CONTAINER)->Self();
}

EditorView::~EditorView() {
    // The view may outlive the engine, and then engine_ must not be touched. Pieces and the
    // specimen hang under the container, so only that is destroyed here.
    if (!fb::Engine::HasCurrent()) return;
    if (fb::GameObject* container = container_.get(); container && !container->IsDestroyed()) engine_.Destroy(container);
}

// Wraps the object in a scene of its own, builds that and hangs the result under the container.
// The caller stores the returned root; on null, `error` tells why.
fb::GameObject* EditorView::Build(const json& object, bool active, std::string& error) {
    auto* loader = dynamic_cast<fb::JsonSceneLoader*>(engine_.Loader());
    fb::GameObject* container = container_.get();
    if (!loader || !container) {
        error = "no scene loader";
        return nullptr;
    }
    const std::string name = LevelDocument::NameOf(object);
    auto scene = loader->SceneFromJson(json{{"objects", json::array({WithoutLinks(object)})}}, name);
    fb::SceneLoader::Built built = loader->BuildScene(*scene);
    // A refusal can leave some objects built, so they are discarded before returning.
    if (built.refused || built.objects.empty()) {
        engine_.DiscardBuilt(built.objects);
        error = built.refused ? built.error : name + ": nothing to build";
        return nullptr;
    }
    fb::GameObject* root = nullptr;
    for (fb::GameObject* o : built.objects) {
        if (!o->Parent()) root = o;
        // Done before ActivateLoaded, so that no sound is enabled when the objects come alive.
        for (fb::AudioSource* sound : o->GetComponents<fb::AudioSource>()) sound->SetEnabled(false);
    }
    root->SetParent(container, false);
    // The parent and the active state are settled before activation, so an object meant to stay
    // off is already off by then.
    if (!active) root->SetActive(false);
    engine_.ActivateLoaded(built.objects);
    return root;
}

// Goes through the same steps as Build up to the loader's answer, then discards the objects
// without activating them. The pieces are left alone.
std::string EditorView::Probe(const json& object) {
    auto* loader = dynamic_cast<fb::JsonSceneLoader*>(engine_.Loader());
    if (!loader) return "no scene loader";
    auto scene = loader->SceneFromJson(json{{"objects", json::array({WithoutLinks(object)})}},
                                       LevelDocument::NameOf(object));
    fb::SceneLoader::Built built = loader->BuildScene(*scene);
    engine_.DiscardBuilt(built.objects);
    return built.refused ? built.error : "";
}

// Does nothing to a refused piece, which has no root.
void EditorView::Drop(Piece& piece) {
    if (fb::GameObject* root = piece.root.get()) engine_.Destroy(root);
    piece.root.reset();
}

// Moves what can stay from pieces_ to `kept`; whatever is left in pieces_ at the end is no longer
// wanted.
void EditorView::Sync(const LevelDocument& doc) {
    std::map<std::string, Piece> kept;
    for (const json& object : doc.Objects()) {
        const LevelPartKind kind = LevelDocument::KindOf(object);
        if (kind == LevelPartKind::Setup) continue;
        const std::string name = LevelDocument::NameOf(object);
        if (kept.count(name)) continue;  // a document gives every object a name of its own
        auto old = pieces_.find(name);
        // A refused object stays refused until it changes.
        const bool refusedAsIs = old != pieces_.end() && !old->second.root && old->second.builtFrom == object;
        // A change of position alone does not rebuild: the object is moved, which keeps undoing or
        // ending a drag cheap.
        const bool built = old != pieces_.end() && old->second.root &&
                           (old->second.builtFrom == object || OnlyMoved(old->second.builtFrom, object));
        if (built || refusedAsIs) {
            Piece& piece = old->second;
            // Moved, or shown moved by a drag: where the document has it.
            MoveTo(piece, PlacedAt(object));
            // Offset takes its base place from builtFrom, so a moved piece needs the new JSON or
            // the next drag would start from the old place.
            if (piece.builtFrom != object) piece.builtFrom = object;
            // `piece` refers into the pieces_ entry, so it is moved out before that entry is
            // erased.
            kept.emplace(name, std::move(piece));
            pieces_.erase(old);
            continue;
        }
        if (old != pieces_.end()) {
            // More than the position changed: the old object goes before its successor is built
            // under the same name.
            Drop(old->second);
            pieces_.erase(old);
        }
        Piece piece;
        // Stored even when the build fails, so that ErrorOf can report it and the next Sync does
        // not try the same JSON again.
        piece.builtFrom = object;
        piece.kind = kind;
        if (fb::GameObject* root = Build(object, true, piece.error)) {
            piece.root = root->Self();
            piece.bounds = Measure(*root, kind);
        }
        kept.emplace(name, std::move(piece));
    }
    // These names are gone from the document, or their objects have become set-up.
    for (auto& [name, piece] : pieces_) Drop(piece);
    pieces_ = std::move(kept);
}

fb::Box2 EditorView::Measure(fb::GameObject& root, LevelPartKind kind) {
    const fb::Vec2 at = root.Position().xy();
    // A fixed square of 0.9 units a side around the marker's place.
    if (kind == LevelPartKind::Marker) return {at, {kMarkerReach, kMarkerReach}};
    if (kind == LevelPartKind::Terrain) {
        bool closed = false;
        const std::vector<fb::Vec2> line = WorldLine(root, closed);
        // A terrain with no points falls through to the renderers below.
        if (!line.empty()) return fb::Renderer::BoxAround(line);
    }
    // Starts inside out, so the first renderer sets both corners. Renderers spanning x 1 to 3 and
    // 2 to 6 give 1 to 6: centre 3.5, extent 2.5.
    fb::Vec2 lo{FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX};
    for (fb::Renderer* r : root.GetComponentsInChildren<fb::Renderer>()) {
        const fb::Box2 b = r->Bounds();
        lo = {std::min(lo.x, b.Min().x), std::min(lo.y, b.Min().y)};
        hi = {std::max(hi.x, b.Max().x), std::max(hi.y, b.Max().y)};
    }
    // Still inside out: there was no renderer to measure.
    if (lo.x > hi.x) return {at, {kBareReach, kBareReach}};
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

fb::GameObject* EditorView::Root(const std::string& name) const {
    const auto it = pieces_.find(name);
    return it == pieces_.end() ? nullptr : it->second.root.get();
}

std::string EditorView::ErrorOf(const std::string& name) const {
    const auto it = pieces_.find(name);
    return it == pieces_.end() ? "" : it->second.error;
}

LevelPartKind EditorView::KindOf(const std::string& name) const {
    const auto it = pieces_.find(name);
    // Sync never stores a set-up piece, so this answer also stands for a name the view does not
    // know.
    return it == pieces_.end() ? LevelPartKind::Setup : it->second.kind;
}

std::vector<std::string> EditorView::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, piece] : pieces_) names.push_back(name);
    return names;
}

size_t EditorView::BuiltCount() const {
    return static_cast<size_t>(std::count_if(pieces_.begin(), pieces_.end(), [](const auto& p) { return bool(p.second.root); }));
}

fb::Box2 EditorView::Bounds(const std::string& name) const {
    const auto it = pieces_.find(name);
    return it == pieces_.end() ? fb::Box2{} : it->second.bounds;
}

// Ranks each hit: 0 marker, 1 object, 2 terrain, 3 none. The lower rank wins, and within a rank
// the smaller `area`. On a tie the first in name order stays, as with overlapping markers, whose
// area is 0.
std::string EditorView::Pick(fb::Vec2 at, float reach) const {
    std::string best;
    int bestRank = 3;
    float bestArea = FLT_MAX;
    for (const auto& [name, piece] : pieces_) {
        fb::GameObject* root = piece.root.get();
        if (!root) continue;
        int rank = 3;
        float area = 0;
        if (piece.kind == LevelPartKind::Marker && Contains(piece.bounds, at)) {
            rank = 0;
        } else if (piece.kind == LevelPartKind::Object && Contains(piece.bounds, at)) {
            rank = 1;
            // Half sizes are enough for comparing: extents 2 by 1 give 2 and lose to 0.5 by 0.5,
            // which gives 0.25.
            area = piece.bounds.extents.x * piece.bounds.extents.y;
        } else if (piece.kind == LevelPartKind::Terrain) {
            bool closed = false;
            const std::vector<fb::Vec2> line = WorldLine(*root, closed);
            float nearest = FLT_MAX;
            for (size_t i = 0; i + 1 < line.size(); ++i) nearest = std::min(nearest, DistanceToSegment(at, line[i], line[i + 1]));
            // The loop above leaves out the edge from the last point to the first.
            if (closed && line.size() > 2) nearest = std::min(nearest, DistanceToSegment(at, line.back(), line.front()));
            if (nearest <= reach || (closed && line.size() > 2 && InsidePolygon(at, line))) {
                rank = 2;
                // For terrain the distance to the line takes the area's place, even for a point
                // deep inside the shape, so of two overlapping terrains the one with the nearer
                // line wins.
                area = nearest;
            }
        }
        if (rank < bestRank || (rank == bestRank && rank < 3 && area < bestArea)) {
            best = name;
            bestRank = rank;
            bestArea = area;
        }
    }
    return best;
}

std::vector<std::string> EditorView::Within(fb::Vec2 corner, fb::Vec2 otherCorner) const {
    // The box may be dragged in any direction: corners (5,1) and (2,4) become lo (2,1) and hi
    // (5,4).
    const fb::Vec2 lo{std::min(corner.x, otherCorner.x), std::min(corner.y, otherCorner.y)};
    const fb::Vec2 hi{std::max(corner.x, otherCorner.x), std::max(corner.y, otherCorner.y)};
    std::vector<std::string> names;
    for (const auto& [name, piece] : pieces_) {
        if (!piece.root || piece.kind == LevelPartKind::Backdrop || piece.kind == LevelPartKind::Setup) continue;
        const fb::Vec2 c = piece.bounds.center;
        if (c.x >= lo.x && c.x <= hi.x && c.y >= lo.y && c.y <= hi.y) names.push_back(name);
    }
    return names;
}

// Walks the root and its descendants, looking for public object references that point at a bare
// child of the root.
std::vector<EditorView::Handle> EditorView::Handles(const std::string& name) const {
    std::vector<Handle> handles;
    fb::GameObject* root = Root(name);
    if (!root) return handles;
    std::vector<fb::GameObject*> seen;
    std::vector<fb::GameObject*> stack{root};
    while (!stack.empty()) {
        fb::GameObject* o = stack.back();
        stack.pop_back();
        for (fb::GameObject* child : o->Children()) stack.push_back(child);
        for (const auto& c : o->Components()) {
            for (const fb::FieldInfo& f : c->Type().Fields()) {
                if (!f.isPublic || f.codec != &ObjectCodec()) continue;
                // The cast is valid only because the codec check above has proved the field's
                // type.
                fb::GameObject* target = static_cast<const fb::Ref<fb::GameObject>*>(f.accessConst(*c))->get();
                // Bare means a direct child of the root with no components and no children of its
                // own.
                const bool bare = target && target->Parent() == root && target->Components().empty() &&
                                  target->Children().empty();
                // Several fields may point at the same child; it gets one handle.
                if (bare && std::find(seen.begin(), seen.end(), target) == seen.end()) {
                    seen.push_back(target);
                    handles.push_back({target->Name(), target->Position().xy()});
                }
            }
        }
    }
    return handles;
}

std::vector<LinkField> EditorView::LinkFields(const std::string& name) const {
    fb::GameObject* root = Root(name);
    return root ? LinkFieldsOf(*root) : std::vector<LinkField>{};
}

// Looks at the root's own components only, not at its children's. A plain object reference accepts
// any target; a field whose codec names a registered type asks for that type.
std::vector<LinkField> EditorView::LinkFieldsOf(const fb::GameObject& root) {
    std::vector<LinkField> fields;
    for (const auto& c : root.Components()) {
        for (const fb::FieldInfo& f : c->Type().Fields()) {
            if (!f.isPublic) continue;
            if (f.codec == &ObjectCodec()) {
                fields.push_back({c->Type().Name(), f.name, ""});
            } else if (fb::TypeRegistry::Global().Find(f.codec->TypeName())) {
                fields.push_back({c->Type().Name(), f.name, f.codec->TypeName()});
            }
        }
    }
    return fields;
}

bool EditorView::Has(const std::string& name, const std::string& componentType) const {
    fb::GameObject* root = Root(name);
    return root && HasComponent(*root, componentType);
}

bool EditorView::HasComponent(const fb::GameObject& root, const std::string& componentType) {
    for (const auto& c : root.Components()) {
        if (!c->IsDestroyed() && c->Type().Name() == componentType) return true;
    }
    return false;
}

// `by` is the whole shift since the drag began, not a step. With the document at x 3, calls with 1
// and then 2 show 4 and then 5, not 6.
void EditorView::Offset(const std::vector<std::string>& names, fb::Vec2 by) {
    for (const std::string& name : names) {
        const auto it = pieces_.find(name);
        if (it == pieces_.end()) continue;
        fb::GameObject* root = it->second.root.get();
        if (!root) continue;
        const fb::Vec3 base = PlacedAt(it->second.builtFrom);
        MoveTo(it->second, {base.x + by.x, base.y + by.y, base.z});
    }
}

void EditorView::MoveTo(Piece& piece, fb::Vec3 at) {
    fb::GameObject* root = piece.root.get();
    // Sync calls this for each piece it keeps, so a missing root or an unchanged place ends here.
    if (!root || root->LocalPosition() == at) return;
    // The container sits at the origin: a local move is a world move, and the bounds go along
    // (a switched-off piece has no renderers to measure).
    const fb::Vec3 was = root->LocalPosition();
    root->SetLocalPosition(at);
    piece.bounds.center += fb::Vec2{at.x - was.x, at.y - was.y};
}

void EditorView::ShowWithin(const fb::Box2& area) {
    for (auto& [name, piece] : pieces_) {
        fb::GameObject* root = piece.root.get();
        if (!root || (piece.kind != LevelPartKind::Object && piece.kind != LevelPartKind::Marker)) continue;
        const fb::Box2& b = piece.bounds;
        // Two boxes meet when their centres are no further apart than their half sizes together,
        // on both axes. A piece at x 7 with half size 1 just touches an area at 0 with half size
        // 6, and shows.
        const bool inside = std::fabs(b.center.x - area.center.x) <= b.extents.x + area.extents.x &&
                            std::fabs(b.center.y - area.center.y) <= b.extents.y + area.extents.y;
        // Switches only on a change, so a still camera causes no SetActive calls.
        if (root->ActiveSelf() != inside) root->SetActive(inside);
    }
}

// The specimen never enters pieces_, so Sync, Pick and the other queries do not see it. When the
// build is refused the old one is gone all the same and the result is null.
fb::GameObject* EditorView::Specimen(const json& object) {
    if (fb::GameObject* old = specimen_.get()) engine_.Destroy(old);
    std::string error;
    fb::GameObject* built = Build(object, false, error);
    specimen_ = built ? built->Self() : fb::Ref<fb::GameObject>();
    return built;
}

}  // namespace game
