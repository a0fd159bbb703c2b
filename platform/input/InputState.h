#pragma once
// This frame's input: the pointers (touch fingers, and the mouse as finger 0 while
// no finger is down), the keys that went down, the text typed, the wheel. The
// platform (SDL window or the headless runner) queues raw events; the engine turns
// them into the frame's state at the start of each frame. Screen positions are
// pixels from the bottom-left corner, y up.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"

namespace fb {

enum class InputEventKind { PointerDown, PointerMove, PointerUp, Wheel, Key, Text };

struct InputEvent {
    InputEventKind kind = InputEventKind::PointerMove;
    int pointer = 0;          // finger id; the mouse uses kMousePointer
    Vec2 position;            // pixels, bottom-left origin
    float wheelSteps = 0;     // positive away from the user (zoom in)
    std::string text;         // key name ("escape", "return", ...) or typed UTF-8
    double time = 0;          // seconds on the unscaled clock; set by the engine when 0
};

enum class PointerPhase { Began, Moved, Stationary, Ended, Canceled };

struct Pointer {
    int id = 0;               // 0, 1, ... (the mouse acts as 0 while no finger is down)
    bool fromMouse = false;
    PointerPhase phase = PointerPhase::Began;
    Vec2 position;
    Vec2 startPosition;
    double startTime = 0;
    bool claimedByUi = false;  // began on an interactive UI element: the world ignores it
};

class InputState {
public:
    static constexpr int kMousePointer = -1;

    // Queued by the platform between frames.
    void Queue(InputEvent event);
    void QueueDown(int pointer, Vec2 position) { QueuePointer(InputEventKind::PointerDown, pointer, position); }
    void QueueMove(int pointer, Vec2 position) { QueuePointer(InputEventKind::PointerMove, pointer, position); }
    void QueueUp(int pointer, Vec2 position) { QueuePointer(InputEventKind::PointerUp, pointer, position); }
    void QueuePointer(InputEventKind kind, int pointer, Vec2 position) {
        InputEvent e;
        e.kind = kind;
        e.pointer = pointer;
        e.position = position;
        Queue(std::move(e));
    }
    void QueueUp(int pointer);  // at its last position

    // Called by the engine at the start of each frame.
    void BeginFrame(double now);

    // This frame's events in arrival order (pointer ids already mapped).
    const std::vector<InputEvent>& Events() const { return frameEvents_; }
    // Pointers down or released this frame.
    const std::vector<Pointer>& Pointers() const { return pointers_; }
    const Pointer* FindPointer(int id) const;
    void ClaimForUi(int id);
    bool IsClaimedByUi(int id) const;
    // Something drawn over the whole game (an advert) took this frame's input: the
    // events, keys, text and wheel are dropped and every pointer is claimed, so
    // neither the UI nor the world sees any of it. Pointers stay tracked.
    void Swallow();

    bool KeyDown(std::string_view name) const;  // went down this frame
    const std::string& TextTyped() const { return text_; }
    float WheelSteps() const { return wheel_; }
    Vec2 PointerPosition() const { return pointerPosition_; }  // the last known pointer position

private:
    int MapPointer(const InputEvent& e, bool down);

    std::vector<InputEvent> queued_;
    std::vector<InputEvent> frameEvents_;
    std::vector<Pointer> pointers_;
    std::vector<std::string> keys_;
    std::string text_;
    float wheel_ = 0;
    Vec2 pointerPosition_;
    bool mouseIsFinger_ = false;
    int mouseFingerId_ = -2;
    struct FingerMap {
        int raw;
        int id;
    };
    std::vector<FingerMap> fingers_;
};

}  // namespace fb
