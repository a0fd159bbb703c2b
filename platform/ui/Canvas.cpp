/*
 * Scales a UI tree to the screen and finds which canvases to draw, and in what order. Only a root
 * canvas places itself; nested ones leave their object alone. Each canvas joins a per-thread list
 * when created and leaves it when freed, and InDrawOrder filters and sorts that list afresh on
 * every call.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/ProjectSettings.h"

namespace fb {
namespace {
// The canvases that have been created on this thread and not yet freed, in no order.
std::vector<Canvas*>& ListedCanvases() {
    static thread_local std::vector<Canvas*> canvases;
    return canvases;
}
}  // namespace

Canvas::~Canvas() {
    if (listed_) std::erase(ListedCanvases(), this);
}

void Canvas::OnCreate() {
    if (!listed_) {
        listed_ = true;
        // A weak reference, so being listed does not keep the object alive.
        listedOn_ = Object().shared_from_this();
        ListedCanvases().push_back(this);
    }
    Refresh();
}

const TypeInfo& Canvas::StaticType() {
    static const TypeInfo type = TypeInfo::Define<Canvas>("Canvas")
                                     .Field("sortOrder", &Canvas::sortOrder)
                                     .Field("matchHeight", &Canvas::matchHeight);
    return type;
}

// Blending logarithms makes it a geometric mean: at 4 times the reference width, the same height
// and matchHeight 0.5, the scale is 2, not 2.5. Sizes below 1 are raised to 1 to keep the
// logarithm finite.
float Canvas::ScaleFactor() const {
    const Engine& engine = GetEngine();
    Vec2 ref = engine.Project().referenceResolution;
    float w = static_cast<float>(std::max(engine.ScreenWidth(), 1));
    float h = static_cast<float>(std::max(engine.ScreenHeight(), 1));
    if (ref.x <= 0 || ref.y <= 0) return 1.0f;
    float m = Clamp01(matchHeight);
    float logScale = (1.0f - m) * std::log(w / ref.x) + m * std::log(h / ref.y);
    return std::exp(logScale);
}

Vec2 Canvas::Size() const {
    const Engine& engine = GetEngine();
    float s = ScaleFactor();
    return {static_cast<float>(engine.ScreenWidth()) / s, static_cast<float>(engine.ScreenHeight()) / s};
}

bool Canvas::IsRoot() const {
    for (const GameObject* p = Object().Parent(); p; p = p->Parent()) {
        if (const Canvas* c = p->GetComponent<Canvas>(); c && c->Enabled()) return false;
    }
    return true;
}

// Cancels the parent's scale: for a factor of 2 under a parent scaled by 4, the local scale is
// 0.5. A parent scale of 0 cannot be divided out, so the factor is used as it is. Depth (z) is
// kept.
void Canvas::Refresh() {
    if (!IsRoot()) return;
    GameObject& o = Object();
    float s = ScaleFactor();
    Vec3 parentScale = o.Parent() ? o.Parent()->LossyScale() : Vec3{1, 1, 1};
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    o.SetLocalScale({div(s, parentScale.x), div(s, parentScale.y), o.LocalScale().z});
    o.SetRotation(0);
    o.SetPosition({0, 0, o.Position().z});
}

std::vector<Canvas*> Canvas::InDrawOrder(Engine& engine) {
    // The engine's look-up order (objects by creation, then each object's components),
    // then by sortOrder keeping that order among equals.
    std::vector<Canvas*> out;
    for (Canvas* c : ListedCanvases()) {
        // The weak reference is tested before Object() is called, because a canvas may outlast its
        // object.
        if (c->listedOn_.expired() || c->IsDestroyed()) continue;
        const GameObject& o = c->Object();
        if (&o.GetEngine() != &engine || o.IsDestroyed() || !o.ActiveInHierarchy()) continue;
        if (c->Enabled() && c->IsRoot()) out.push_back(c);
    }
    // The place among the object's components, which settles ties between two canvases on one
    // object.
    auto indexOn = [](const Canvas* c) {
        const auto& all = c->Object().Components();
        return std::find_if(all.begin(), all.end(), [c](const auto& p) { return p.get() == c; }) - all.begin();
    };
    std::sort(out.begin(), out.end(), [&](const Canvas* a, const Canvas* b) {
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        if (a->Object().Id() != b->Object().Id()) return a->Object().Id() < b->Object().Id();
        return indexOn(a) < indexOn(b);
    });
    return out;
}

// Climbs to the top without stopping at the first hit, so the outermost enabled canvas wins.
Canvas* Canvas::RootOf(const GameObject& object) {
    Canvas* root = nullptr;
    for (const GameObject* o = &object; o; o = o->Parent()) {
        if (Canvas* c = o->GetComponent<Canvas>(); c && c->Enabled()) root = c;
    }
    return root;
}

}  // namespace fb
