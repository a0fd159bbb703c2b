#pragma once
// The UI's part of the frame. Before the world's gestures (Order() = kOrder), it
// ray-casts every pointer that goes down; a pointer that begins on an interactive
// element (a widget or Draggable at or above the topmost element hit) is claimed for
// the UI, so world gestures never see it, and drives that element until it goes up:
// presses, taps (clicks), slider drags, drag notifications. Typed text and keys go
// to the focused TextInput. It keys on nothing the world switches off: it works while
// the world's touch layer is off and at a time scale of 0 (it reads no game time).

#include <memory>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/base/Math.h"

namespace fb {

class Draggable;
class Engine;
class RenderSystem;
class TextInput;
class UiWidget;
struct InputEvent;

class UiSystem : public EngineSystem {
public:
    static constexpr int kOrder = -100;
    int Order() const override { return kOrder; }

    void OnDispatchInput(Engine& engine) override;
    // Brings every layout up to date, so that dumps between frames show it.
    void OnFrameEnd(Engine& engine) override;
    void OnSceneUnloading(Engine& engine) override;
    // Joins the render system's overlays (kUiOverlayOrder) once there is one.
    void OnRender(Engine& engine) override { AttachToRenderer(engine); }
    void AttachToRenderer(Engine& engine);

    TextInput* Focused() const { return focused_.lock().get(); }
    // Ends the editing of the focused field (if another) and focuses `input` (or none).
    void SetFocus(TextInput* input);

    // How far a pointer moves before a drag begins: 0.2 cm at the screen's DPI.
    static float DragThresholdPixels(const Engine& engine);

private:
    struct Press {
        int pointer = 0;
        std::weak_ptr<UiWidget> widget;
        std::weak_ptr<Draggable> drag;
        Vec2 pressPosition;
        Vec2 lastPosition;
        bool dragging = false;
    };

    void PointerDown(Engine& engine, const InputEvent& e);
    void PointerMove(Engine& engine, const InputEvent& e);
    void PointerUp(Engine& engine, const InputEvent& e);
    Press* FindPress(int pointer);

    std::vector<Press> presses_;
    std::weak_ptr<TextInput> focused_;
    RenderSystem* overlayHost_ = nullptr;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // the painter outliving this system does nothing
};

}  // namespace fb
