/*
 * Routes each frame's input events to widgets, draggables and the focused text field, and hooks
 * the UI's painting into the renderer. A pointer going down picks its targets once and stores them
 * as a Press; moves and the release find that Press by pointer number, so they reach the same
 * targets wherever the pointer goes. Presses and focus hold their targets weakly, so a destroyed
 * one simply drops out.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Draggable.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/UiPainter.h"
#include "platform/ui/UiTree.h"
#include "platform/ui/UiWidget.h"

namespace fb {
namespace {

// Strong pointers keep both targets alive while handlers run. They may sit on different objects,
// such as a button inside a draggable panel.
struct Target {
    std::shared_ptr<UiWidget> widget;
    std::shared_ptr<Draggable> drag;
};

template <class T>
std::shared_ptr<T> FirstEnabled(GameObject& o) {
    for (T* c : o.GetComponents<T>()) {
        if (c->IsActiveAndEnabled()) return std::static_pointer_cast<T>(c->shared_from_this());
    }
    return nullptr;
}

// The nearest widget and the nearest Draggable at or above the topmost element hit.
Target Resolve(Engine& engine, Vec2 at) {
    Target t;
    std::vector<GameObject*> hits = UiRaycast(engine, at);
    if (hits.empty()) return t;
    // Only the topmost hit counts: an element with no widget at or above it still blocks a button
    // behind it.
    for (GameObject* o = hits.front(); o; o = o->Parent()) {
        if (!t.widget) t.widget = FirstEnabled<UiWidget>(*o);
        if (!t.drag) t.drag = FirstEnabled<Draggable>(*o);
        // Tested after the lookups, so components on the root canvas's own object are still found.
        if (Canvas* c = o->GetComponent<Canvas>(); c && c->Enabled() && c->IsRoot()) break;
    }
    return t;
}

UiPointerArgs Args(int pointer, Vec2 position, Vec2 pressPosition, Vec2 delta) {
    UiPointerArgs a;
    a.pointer = pointer;
    a.position = position;
    a.pressPosition = pressPosition;
    a.delta = delta;
    return a;
}

}  // namespace

// 0.2 cm converted to pixels: at 254 dpi the threshold is 254 * 0.2 / 2.54 = 20 pixels.
float UiSystem::DragThresholdPixels(const Engine& engine) { return engine.ScreenDpi() * 0.2f / 2.54f; }

// The result points into presses_, so it must not be used after the list changes.
UiSystem::Press* UiSystem::FindPress(int pointer) {
    for (Press& p : presses_) {
        if (p.pointer == pointer) return &p;
    }
    return nullptr;
}

void UiSystem::SetFocus(TextInput* input) {
    std::shared_ptr<TextInput> old = focused_.lock();
    if (old.get() == input) return;
    // focused_ names the new field before either flag changes, so code run by those calls sees the
    // new state. `old` keeps the former field alive until it has been told.
    focused_.reset();
    if (input) {
        focused_ = std::static_pointer_cast<TextInput>(input->shared_from_this());
        input->SetFocusedFlag(true);
    }
    if (old) old->SetFocusedFlag(false);
}

void UiSystem::OnDispatchInput(Engine& engine) {
    if (TextInput* f = Focused(); f && !f->IsInteractive()) SetFocus(nullptr);
    for (const InputEvent& e : engine.Input().Events()) {
        switch (e.kind) {
            case InputEventKind::PointerDown:
                PointerDown(engine, e);
                break;
            case InputEventKind::PointerMove:
                PointerMove(engine, e);
                break;
            case InputEventKind::PointerUp:
                PointerUp(engine, e);
                break;
            case InputEventKind::Key:
                // Focus is looked up again for each event, since an earlier one in the same frame
                // may have moved it.
                if (auto f = focused_.lock(); f && f->IsInteractive()) f->Key(e.text);
                break;
            case InputEventKind::Text:
                if (auto f = focused_.lock(); f && f->IsInteractive()) f->Type(e.text);
                break;
            case InputEventKind::Wheel:
            case InputEventKind::FileDrop:
                break;
        }
    }
}

void UiSystem::PointerDown(Engine& engine, const InputEvent& e) {
    if (FindPress(e.pointer)) {
        InputEvent up = e;
        up.kind = InputEventKind::PointerUp;
        PointerUp(engine, up);  // a lost release: end the old press first
    }
    Target t = Resolve(engine, e.position);
    // Done before the return below, so a press on the world ends editing too.
    if (auto f = focused_.lock(); f && f != t.widget) SetFocus(nullptr);
    if (!t.widget && !t.drag) return;  // not on the UI's business: the world's

    // Claimed even if the widget is not interactive, so a press on a disabled-looking button does
    // not reach the world.
    engine.Input().ClaimForUi(e.pointer);
    Press p;
    p.pointer = e.pointer;
    p.widget = t.widget;
    p.drag = t.drag;
    p.pressPosition = p.lastPosition = e.position;
    presses_.push_back(p);
    if (t.widget && t.widget->IsInteractive()) {
        t.widget->_pressed = true;
        t.widget->OnPointerDown(Args(e.pointer, e.position, e.position, {}));
    }
}

void UiSystem::PointerMove(Engine& engine, const InputEvent& e) {
    Press* p = FindPress(e.pointer);
    if (!p) return;
    UiPointerArgs args = Args(e.pointer, e.position, p->pressPosition, e.position - p->lastPosition);
    p->lastPosition = e.position;
    auto widget = p->widget.lock();
    auto drag = p->drag.lock();
    bool beginDrag = false;
    // Measured from the press, not the last move: with a threshold of 20, two moves of 12 in one
    // direction start the drag on the second. It then stays a drag even if the pointer returns.
    if (drag && drag->IsActiveAndEnabled() && !p->dragging &&
        Distance(e.position, p->pressPosition) >= DragThresholdPixels(engine)) {
        p->dragging = beginDrag = true;
    }
    bool dragging = p->dragging;
    // p may move from here on: handlers run.
    if (widget && widget->IsInteractive()) {
        // Sliding off the widget clears its pressed state and sliding back restores it; move
        // notifications continue either way.
        widget->_pressed = Resolve(engine, e.position).widget == widget;
        widget->OnPointerMove(args);
    }
    if (drag && dragging && drag->IsActiveAndEnabled()) {
        if (beginDrag) {
            drag->_dragging = true;
            // The same arguments go to Dragged next, so the first delta covers only the latest
            // move, not the whole way from the press.
            drag->DragBegan.Raise(*drag, args);
        }
        drag->Dragged.Raise(*drag, args);
    }
}

void UiSystem::PointerUp(Engine& engine, const InputEvent& e) {
    auto it = std::find_if(presses_.begin(), presses_.end(), [&](const Press& p) { return p.pointer == e.pointer; });
    if (it == presses_.end()) return;
    // Copied and erased before any handler runs, so handlers may change presses_ freely.
    Press p = *it;
    presses_.erase(it);
    UiPointerArgs args = Args(e.pointer, e.position, p.pressPosition, e.position - p.lastPosition);
    if (auto widget = p.widget.lock()) {
        widget->_pressed = false;
        if (widget->IsInteractive()) {
            widget->OnPointerUp(args);
            // Interactivity is checked again because OnPointerUp may have changed it. A tap also
            // needs a release over the same widget and no drag.
            if (!p.dragging && widget->IsInteractive() && Resolve(engine, e.position).widget == widget) {
                widget->OnTap(args);
            }
        }
    }
    if (auto drag = p.drag.lock(); drag && p.dragging) {
        drag->_dragging = false;
        drag->DragEnded.Raise(*drag, args);
    }
}

void UiSystem::OnFrameEnd(Engine& engine) { WalkUi(engine, {}); }

void UiSystem::AttachToRenderer(Engine& engine) {
    auto* renderer = engine.GetSystem<RenderSystem>();
    // Repeated calls with the same renderer add no second overlay.
    if (!renderer || renderer == overlayHost_) return;
    overlayHost_ = renderer;
    // The overlay holds this token rather than the system, and paints nothing once the token has
    // expired.
    std::weak_ptr<int> alive = alive_;
    Engine* e = &engine;
    renderer->AddOverlay(kUiOverlayOrder, [alive, e](DrawContext& dc) {
        if (!alive.expired()) PaintUi(*e, dc);
    });
}

void UiSystem::OnSceneUnloading(Engine&) {
    // Presses end without release or drag-end notifications, and a later release of such a pointer
    // finds no press and is ignored.
    presses_.clear();
    SetFocus(nullptr);
}

}  // namespace fb
