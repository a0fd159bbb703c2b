#include "platform/ui/UiTree.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "platform/core/CachedDynamicCast.h"
#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Draggable.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiClip.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "platform/ui/UiWidget.h"

namespace fb {
namespace {

// What the walk looks for on each element, as GetComponent of each kind would find it,
// with one look-up per component instead of one per component and kind.
struct UiParts {
    Slider* slider = nullptr;
    Toggle* toggle = nullptr;
    RectTransform* rect = nullptr;
    UiClip* clip = nullptr;
};

UiParts PartsOf(const GameObject& o) {
    struct Places {
        std::ptrdiff_t slider, toggle, rect, clip;
    };
    UiParts parts;
    for (const auto& c : o.Components()) {
        if (c->IsDestroyed()) continue;
        Component* part = c.get();
        const Places at = PerClass<Places, Places>(part, [part] {
            return Places{OffsetOfKind<Slider>(part), OffsetOfKind<Toggle>(part), OffsetOfKind<RectTransform>(part),
                          OffsetOfKind<UiClip>(part)};
        });
        // The first component of a kind wins, disabled ones included; destroyed ones were skipped
        // above.
        if (!parts.slider) parts.slider = AtOffset<Slider>(part, at.slider);
        if (!parts.toggle) parts.toggle = AtOffset<Toggle>(part, at.toggle);
        if (!parts.rect) parts.rect = AtOffset<RectTransform>(part, at.rect);
        if (!parts.clip) parts.clip = AtOffset<UiClip>(part, at.clip);
    }
    return parts;
}

// The parts of each element the last walks found, by the order they came in: a walk
// meets the same elements in the same order while the engine's objects and components
// stay as they were (nothing made, added, marked to go or freed), and then finds each
// one's parts where it left them.
struct Remembered {
    uint64_t engine = 0;  // its serial: a new engine may stand where a freed one was
    const GameObject* object = nullptr;
    uint64_t shape = 0, marks = 0;
    UiParts parts;
};

struct Walker {
    const std::function<void(const UiElementView&)>& enter;
    const std::function<void(const UiElementView&)>& leave;
    std::vector<GameObject*> pending;
    std::vector<Remembered>& remembered;
    size_t next = 0;

    UiParts PartsAt(GameObject& o) {
        const Engine& engine = o.GetEngine();
        const uint64_t serial = engine.Serial(), shape = engine.ShapeVersion(), marks = engine.DestroyMarks();
        if (next == remembered.size()) remembered.emplace_back();
        Remembered& r = remembered[next++];
        if (r.engine != serial || r.object != &o || r.shape != shape || r.marks != marks) {
            r = {serial, &o, shape, marks, PartsOf(o)};
        }
        return r.parts;
    }

    void Visit(GameObject& o, Canvas& canvas, const UiRect& parentRect, bool clipped, const UiRect& clip) {
        if (!o.ActiveInHierarchy() || o.IsDestroyed()) return;
        // Sliders and toggles set up their children before those are laid out.
        UiParts parts = PartsAt(o);
        if (parts.slider) parts.slider->UpdateVisuals();
        if (parts.toggle) {
            parts.toggle->ShowCheckmark();
            parts = PartsOf(o);  // switching the checkmark runs its call-ins
        }

        UiElementView view;
        view.object = &o;
        view.canvas = &canvas;
        view.clipped = clipped;
        view.clip = clip;
        UiRect local{};
        if (auto* rt = parts.rect) {
            view.rect = rt;
            local = rt->RefreshBelow(parentRect);
            view.screen = rt->LastScreenRect();
        } else if (&o == &canvas.Object()) {
            canvas.Refresh();
            local = canvas.Rect();
            const Engine& e = o.GetEngine();
            view.screen = {{0, 0}, {static_cast<float>(e.ScreenWidth()), static_cast<float>(e.ScreenHeight())}};
        } else {
            Vec2 at = o.Position().xy();
            view.screen = {at, at};
        }
        if (enter) enter(view);

        bool childClipped = clipped;
        UiRect childClip = clip;
        if (enter) parts.clip = o.GetComponent<UiClip>();  // as it is after the visitor
        if (auto* c = parts.clip; c && c->Enabled()) {
            childClip = clipped ? UiRect::Intersect(clip, view.screen) : view.screen;
            childClipped = true;
        }
        // A visitor may reparent: the children as they were, kept on one stack for the walk.
        const size_t from = pending.size();
        pending.insert(pending.end(), o.Children().begin(), o.Children().end());
        const size_t to = pending.size();
        for (size_t i = from; i < to; ++i) Visit(*pending[i], canvas, local, childClipped, childClip);
        pending.resize(from);
        if (leave) leave(view);
    }
};

template <class T>
bool HasEnabled(const GameObject& o) {
    for (T* c : o.GetComponents<T>()) {
        if (c->Enabled()) return true;
    }
    return false;
}

}  // namespace

void WalkUi(Engine& engine, const std::function<void(const UiElementView&)>& enter,
            const std::function<void(const UiElementView&)>& leave) {
    // Every frame walks the UI: the stack's room is kept for the next walk on this thread.
    static thread_local std::vector<GameObject*> spare;
    static thread_local std::vector<Remembered> remembered;
    Walker walker{enter, leave, {}, remembered};
    walker.pending.swap(spare);
    for (Canvas* canvas : Canvas::InDrawOrder(engine)) {
        walker.Visit(canvas->Object(), *canvas, {}, false, {});
    }
    walker.pending.clear();
    walker.pending.swap(spare);
}

bool IsUiHitTarget(const GameObject& o) {
    for (UiImage* img : o.GetComponents<UiImage>()) {
        if (img->Enabled() && img->raycastTarget) return true;
    }
    for (UiText* txt : o.GetComponents<UiText>()) {
        if (txt->Enabled() && txt->raycastTarget) return true;
    }
    // Enabled is enough here: a widget with `interactable` off still takes the hit and hides what
    // lies behind it.
    return HasEnabled<UiWidget>(o) || HasEnabled<Draggable>(o);
}

std::vector<GameObject*> UiRaycast(Engine& engine, Vec2 point) {
    std::vector<GameObject*> hits;
    WalkUi(engine, [&](const UiElementView& v) {
        // An object without a RectTransform is never hit, though its children may be.
        if (!v.rect || !v.screen.Contains(point)) return;
        if (v.clipped && !v.clip.Contains(point)) return;
        if (IsUiHitTarget(*v.object)) hits.push_back(v.object);
    });
    // Collected in draw order, in which later means on top.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

// Resolves the name to objects first and walks afterwards, which lets each failure have its own
// message: no such object, none on a canvas, hidden, off the screen. `error` is written only on
// failure.
std::optional<Vec2> FindUiElementCenter(Engine& engine, const std::string& name, std::string& error) {
    std::vector<GameObject*> named;
    if (name.find('/') != std::string::npos) {
        if (GameObject* o = engine.FindPath(name)) named.push_back(o);
    } else {
        for (GameObject* o : engine.Objects()) {
            if (o->Name() == name) named.push_back(o);
        }
    }
    if (named.empty()) {
        error = "there is no object named \"" + name + "\"";
        return std::nullopt;
    }
    // The object's own Canvas counts too.
    auto underCanvas = [](const GameObject* o) {
        for (; o; o = o->Parent()) {
            if (o->GetComponent<Canvas>()) return true;
        }
        return false;
    };
    bool onCanvas = false;
    for (GameObject* o : named) {
        if (o->GetComponent<RectTransform>() && underCanvas(o)) onCanvas = true;
    }
    if (!onCanvas) {
        error = "\"" + name + "\" is not a UI element on a canvas";
        return std::nullopt;
    }
    // The topmost visible one: the last of them in draw order.
    std::optional<UiRect> found;
    // Each match overwrites the last, so the one drawn on top remains. An inactive object is never
    // visited, so it leaves `found` empty. Clipping is not considered.
    WalkUi(engine, [&](const UiElementView& v) {
        if (v.rect && std::find(named.begin(), named.end(), v.object) != named.end()) found = v.screen;
    });
    if (!found) {
        error = "\"" + name + "\" is hidden";
        return std::nullopt;
    }
    Vec2 c = found->Center();
    // Points on the border pass: on a screen 1920 wide, x = 1920 is accepted and 1920.5 is not.
    if (c.x < 0 || c.y < 0 || c.x > static_cast<float>(engine.ScreenWidth()) ||
        c.y > static_cast<float>(engine.ScreenHeight())) {
        char at[64];
        std::snprintf(at, sizeof at, " (%.1f, %.1f)", c.x, c.y);
        error = "\"" + name + "\" lies outside the screen" + at;
        return std::nullopt;
    }
    return c;
}

}  // namespace fb
