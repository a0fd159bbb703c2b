/*
 * Delivers each frame's pointer and wheel events to gesture components. A pointer going down picks
 * its gestures once, by hit test, and keeps them as weak references in a route; moves and the lift
 * find that route by pointer id, and the lift removes it. Handlers run during delivery and may
 * alter the routes, so delivery works on copies and looks the route up again. The wheel has no
 * route and picks its targets afresh for each event.
 */
#include "platform/gestures/GestureSystem.h"

#include <algorithm>

#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/gestures/Gesture.h"
#include "platform/gestures/TouchLayer.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorld.h"

namespace fb {
namespace {
// An object whose gestures are all switched off yields an empty list, so GesturesAt treats it as
// having none and moves on to its parent.
std::vector<Gesture*> LiveGestures(const GameObject& o) {
    std::vector<Gesture*> out;
    for (Gesture* g : o.GetComponents<Gesture>()) {
        if (g->IsActiveAndEnabled()) out.push_back(g);
    }
    return out;
}
}  // namespace

bool GestureSystem::TouchLayerOn() const {
    std::vector<TouchLayer*> layers = engine_.FindComponents<TouchLayer>();
    // Needed because all_of is true for an empty range: no layer means off, and with several, one
    // disabled layer is enough to turn touch off.
    if (layers.empty()) return false;
    return std::all_of(layers.begin(), layers.end(), [](TouchLayer* l) { return l->Enabled(); });
}

std::vector<Gesture*> GestureSystem::GesturesAt(Vec2 screen) const {
    Camera* camera = Camera::Main(engine_);
    if (!camera) return {};
    if (PhysicsWorld* physics = PhysicsWorld::Of(engine_)) {
        std::vector<Collider2D*> hits = physics->OverlapPoint(camera->ScreenToWorld(screen).xy());
        // Nearest the viewer first; among equals, the one made last (drawn on top).
        std::stable_sort(hits.begin(), hits.end(), [](Collider2D* a, Collider2D* b) {
            float za = a->Object().Position().z, zb = b->Object().Position().z;
            if (za != zb) return za < zb;
            return a->Object().Id() > b->Object().Id();
        });
        for (Collider2D* c : hits) {
            // Climbs to the root before trying the next collider, so an object behind gets the
            // touch only if nothing on this chain has a live gesture.
            for (const GameObject* o = &c->Object(); o; o = o->Parent()) {
                std::vector<Gesture*> found = LiveGestures(*o);
                if (!found.empty()) return found;
            }
        }
    }
    return LiveGestures(camera->Object());
}

GestureSystem::Route* GestureSystem::FindRoute(int pointer) {
    for (auto& r : routes_) {
        if (r.pointer == pointer) return &r;
    }
    return nullptr;
}

void GestureSystem::Feed(Route& route, int kind, int pointer, Vec2 position, double time) {
    TouchInput input{static_cast<TouchInput::Kind>(kind), pointer, position, time};
    // An inch is 2.54 cm, so 254 dpi gives 100 pixels per centimetre.
    const float pixelsPerCm = engine_.ScreenDpi() / 2.54f;
    // Copies: a handler may change the routes (a new scene, the layer switched off).
    std::vector<std::weak_ptr<Component>> gestures = route.gestures;
    for (auto& weak : gestures) {
        std::shared_ptr<Component> c = weak.lock();
        if (!c || !c->IsActiveAndEnabled()) continue;
        // Looked up again for each gesture, since an earlier handler may have removed the route or
        // marked it ignored. `route` itself may dangle by then and is not used after the copy.
        Route* still = FindRoute(pointer);
        if (!still || still->ignored) return;
        auto* g = static_cast<Gesture*>(c.get());
        g->SetPixelsPerCentimetre(pixelsPerCm);
        g->Feed(input);
    }
}

void GestureSystem::OnDispatchInput(Engine& engine) {
    InputState& input = engine.Input();
    const std::vector<InputEvent> events = input.Events();
    for (const InputEvent& e : events) {
        switch (e.kind) {
            case InputEventKind::PointerDown: {
                // A pointer that goes down again without a lift loses its old route, so there is
                // at most one route per id.
                std::erase_if(routes_, [&](const Route& r) { return r.pointer == e.pointer; });
                Route route;
                route.pointer = e.pointer;
                // Decided once, at the down: switching the touch layer on later does not revive an
                // ignored pointer.
                route.ignored = input.IsClaimedByUi(e.pointer) || !TouchLayerOn();
                if (!route.ignored) {
                    for (Gesture* g : GesturesAt(e.position)) route.gestures.push_back(g->weak_from_this());
                }
                // Must come before Feed, which finds the route by pointer id and would otherwise
                // deliver nothing.
                routes_.push_back(std::move(route));
                Route& r = routes_.back();
                if (!r.ignored) Feed(r, static_cast<int>(TouchInput::Kind::Down), e.pointer, e.position, e.time);
                break;
            }
            case InputEventKind::PointerMove:
                if (Route* r = FindRoute(e.pointer); r && !r->ignored) {
                    Feed(*r, static_cast<int>(TouchInput::Kind::Move), e.pointer, e.position, e.time);
                }
                break;
            case InputEventKind::PointerUp:
                if (Route* r = FindRoute(e.pointer); r && !r->ignored) {
                    Feed(*r, static_cast<int>(TouchInput::Kind::Up), e.pointer, e.position, e.time);
                }
                // Erases by id, because handlers run by Feed may have invalidated the pointer `r`.
                std::erase_if(routes_, [&](const Route& r) { return r.pointer == e.pointer; });
                break;
            case InputEventKind::Wheel: {
                if (!TouchLayerOn()) break;
                std::vector<Gesture*> targets;
                for (Gesture* g : GesturesAt(e.position)) {
                    if (g->TakesWheel()) targets.push_back(g);
                }
                // The object under the pointer may carry only gestures that refuse the wheel, such
                // as a tap; the camera's object is then tried.
                if (targets.empty()) {
                    if (Camera* camera = Camera::Main(engine)) {
                        for (Gesture* g : LiveGestures(camera->Object())) {
                            if (g->TakesWheel()) targets.push_back(g);
                        }
                    }
                }
                std::vector<std::weak_ptr<Component>> keep;
                for (Gesture* g : targets) keep.push_back(g->weak_from_this());
                for (auto& weak : keep) {
                    if (auto c = weak.lock(); c && c->IsActiveAndEnabled() && TouchLayerOn()) {
                        static_cast<Gesture*>(c.get())->FeedWheel(e.wheelSteps, e.position);
                    }
                }
                break;
            }
            default:
                break;
        }
    }
}

// Marks all routes ignored before cancelling anything, so a handler that changes the routes cannot
// disturb the loop, and a Feed under way stops at its next lookup.
void GestureSystem::CancelAll() {
    std::vector<std::weak_ptr<Component>> cancel;
    for (auto& r : routes_) {
        if (r.ignored) continue;
        r.ignored = true;
        for (auto& g : r.gestures) cancel.push_back(g);
    }
    for (auto& weak : cancel) {
        if (auto c = weak.lock()) static_cast<Gesture*>(c.get())->Cancel();
    }
}

// Drops the routes without calling Cancel, so no events are raised from here.
void GestureSystem::OnSceneUnloading(Engine&) { routes_.clear(); }

}  // namespace fb
