#pragma once
// This frame's input: the pointers (touch fingers, and the mouse as finger 0 while
// no finger is down), the keys that went down, the text typed, the wheel, and the
// gamepad (buttons held and pressed, sticks and triggers; every connected pad counts
// as the one pad). The
// platform (SDL window or the headless runner) queues raw events; the engine turns
// them into the frame's state at the start of each frame. Screen positions are
// pixels from the bottom-left corner, y up.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"

namespace fb {

// FileDrop: a file dropped on the window (`text` its path).
enum class InputEventKind { PointerDown, PointerMove, PointerUp, Wheel, Key, Text, FileDrop };

// The pad's buttons, named as SDL's game controllers name them.
enum class PadButton { A, B, X, Y, Back, Start, LeftShoulder, RightShoulder, DpadUp, DpadDown, DpadLeft, DpadRight, Count };
// Sticks from -1 to 1 with y up (pushed forward is positive), triggers from 0 to 1.
enum class PadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

constexpr int kPadButtonCount = static_cast<int>(PadButton::Count);
constexpr int kPadAxisCount = static_cast<int>(PadAxis::Count);
// "a", "b", "dpup", ... ; nullptr out of range. PadButtonNamed: Count for an unknown name.
const char* PadButtonName(PadButton button);
PadButton PadButtonNamed(std::string_view name);

// Sticks rest a little off centre and wear: inside `deadZone` (a fraction of full
// deflection) a stick reads 0; beyond it the rest of the travel is spread from 0 to 1,
// so the reading has no jump at the edge. Never longer than 1 (square gates reach
// 1.41 in the corners); the direction is kept.
constexpr float kStickDeadZone = 0.2f;
Vec2 StickWithDeadZone(Vec2 raw, float deadZone = kStickDeadZone);

struct InputEvent {
    InputEventKind kind = InputEventKind::PointerMove;
    int pointer = 0;          // finger id; the mouse uses kMousePointer
    Vec2 position;            // pixels, bottom-left origin
    float wheelSteps = 0;     // positive away from the user (zoom in)
    std::string text;         // key name ("escape", "return", ...), typed UTF-8, a dropped file's path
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
    void QueuePadButton(PadButton button, bool down);
    void QueuePadAxis(PadAxis axis, float value);  // clamped to the axis's range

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
    // Files dropped on the window this frame, in order; never swallowed (a drop is no tap).
    const std::vector<std::string>& DroppedFiles() const { return dropped_; }
    float WheelSteps() const { return wheel_; }
    Vec2 PointerPosition() const { return pointerPosition_; }  // the last known pointer position

    // The pad. B going down is also the key "escape" (the way back, as a phone's back
    // key is), so everything that answers Escape answers B.
    bool PadHeld(PadButton button) const;
    bool PadPressed(PadButton button) const;  // went down this frame
    float PadAxisValue(PadAxis axis) const;
    Vec2 LeftStick() const { return StickWithDeadZone(RawLeftStick()); }
    Vec2 RawLeftStick() const { return {PadAxisValue(PadAxis::LeftX), PadAxisValue(PadAxis::LeftY)}; }
    // A menu walked with the d-pad this frame: the world leaves the d-pad (and A, when
    // the menu says so) alone. Cleared at the start of each frame.
    void ClaimPadForMenu(bool withA);
    bool PadClaimedByMenu(PadButton button) const;

private:
    int MapPointer(const InputEvent& e, bool down);

    std::vector<InputEvent> queued_;
    std::vector<InputEvent> frameEvents_;
    std::vector<Pointer> pointers_;
    std::vector<std::string> keys_;
    std::string text_;
    std::vector<std::string> dropped_;
    float wheel_ = 0;
    Vec2 pointerPosition_;
    // Pad changes queue apart from the events (they are state, not pointer or key input).
    struct PadChange {
        bool axis = false;
        int control = 0;
        bool down = false;
        float value = 0;
    };
    std::vector<PadChange> padQueued_;
    bool padHeld_[kPadButtonCount] = {};
    bool padPressed_[kPadButtonCount] = {};
    float padAxes_[kPadAxisCount] = {};
    bool dpadClaimed_ = false;
    bool aClaimed_ = false;
    bool mouseIsFinger_ = false;
    int mouseFingerId_ = -2;
    struct FingerMap {
        int raw;
        int id;
    };
    std::vector<FingerMap> fingers_;
};

}  // namespace fb
