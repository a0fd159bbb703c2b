/*
 * Collects raw pointer, key, wheel and pad input in queues and turns it into the state of one
 * frame. The Queue methods only store; BeginFrame clears what lasted one frame, then applies the
 * queues in order, pointers and keys first and the pad after. On the way, raw pointer numbers
 * become small finger ids, which the events and lookups use from then on. Claims and Swallow act
 * on the current frame's state, so they belong after BeginFrame.
 */
#include "platform/input/InputState.h"

#include <algorithm>
#include <cmath>

namespace fb {
namespace {

// Indexed by the button's numeric value, so the order here has to match the enum.
const char* const kPadButtonNames[kPadButtonCount] = {"a",           "b",            "x",    "y",      "back",   "start",
                                                      "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright"};

bool IsTrigger(PadAxis axis) { return axis == PadAxis::LeftTrigger || axis == PadAxis::RightTrigger; }

}  // namespace

const char* PadButtonName(PadButton button) {
    const int i = static_cast<int>(button);
    return i >= 0 && i < kPadButtonCount ? kPadButtonNames[i] : nullptr;
}

// The match is exact, case included. An unknown name gives Count, which callers must check for.
PadButton PadButtonNamed(std::string_view name) {
    for (int i = 0; i < kPadButtonCount; ++i) {
        if (name == kPadButtonNames[i]) return static_cast<PadButton>(i);
    }
    return PadButton::Count;
}

// Works on the stick's length, so the direction is kept. The range beyond the dead zone is
// stretched back to 0..1: with a dead zone of 0.2, a length of 0.6 reads (0.6 - 0.2) / 0.8 = 0.5.
// A corner such as (1, 1) is capped at length 1.
Vec2 StickWithDeadZone(Vec2 raw, float deadZone) {
    const float length = raw.Length();
    // These tests also keep the divisions below from meeting a zero length with a zero dead zone,
    // or a dead zone of 1.
    if (!std::isfinite(length) || length <= deadZone || deadZone >= 1) return {};
    const float reading = std::min(1.0f, (length - deadZone) / (1 - deadZone));
    return raw * (reading / length);
}

void InputState::QueuePadButton(PadButton button, bool down) {
    if (static_cast<int>(button) < 0 || static_cast<int>(button) >= kPadButtonCount) return;
    padQueued_.push_back({false, static_cast<int>(button), down, 0});
}

void InputState::QueuePadAxis(PadAxis axis, float value) {
    if (static_cast<int>(axis) < 0 || static_cast<int>(axis) >= kPadAxisCount) return;
    // Clamping would let NaN through, so a non-finite value counts as centred.
    if (!std::isfinite(value)) value = 0;
    padQueued_.push_back({true, static_cast<int>(axis), false, std::clamp(value, IsTrigger(axis) ? 0.0f : -1.0f, 1.0f)});
}

bool InputState::PadHeld(PadButton button) const {
    const int i = static_cast<int>(button);
    return i >= 0 && i < kPadButtonCount && padHeld_[i];
}

bool InputState::PadPressed(PadButton button) const {
    const int i = static_cast<int>(button);
    return i >= 0 && i < kPadButtonCount && padPressed_[i];
}

float InputState::PadAxisValue(PadAxis axis) const {
    const int i = static_cast<int>(axis);
    return i >= 0 && i < kPadAxisCount ? padAxes_[i] : 0.0f;
}

void InputState::ClaimPadForMenu(bool withA) {
    dpadClaimed_ = true;
    // Within a frame the claim on A only grows: a later call with false does not give it back.
    // BeginFrame clears both claims.
    aClaimed_ = aClaimed_ || withA;
}

// PadHeld and PadPressed take no notice of claims, so code that must yield to a menu has to ask
// here as well.
bool InputState::PadClaimedByMenu(PadButton button) const {
    switch (button) {
        case PadButton::DpadUp:
        case PadButton::DpadDown:
        case PadButton::DpadLeft:
        case PadButton::DpadRight:
            return dpadClaimed_;
        case PadButton::A:
            return aClaimed_;
        default:
            return false;
    }
}

void InputState::Queue(InputEvent event) { queued_.push_back(std::move(event)); }

// The release comes without a position, so the newest queued event of this pointer supplies one.
// Searching from the back finds moves that BeginFrame has not applied yet.
void InputState::QueueUp(int pointer) {
    Vec2 at = pointerPosition_;
    for (auto it = queued_.rbegin(); it != queued_.rend(); ++it) {
        if (it->pointer == pointer && it->kind != InputEventKind::Key && it->kind != InputEventKind::Text) {
            at = it->position;
            break;
        }
    }
    if (at == pointerPosition_) {
        for (const auto& f : fingers_) {
            // The caller gives the raw number while pointers_ is keyed by finger id, so the lookup
            // goes through fingers_.
            if (f.raw == pointer) {
                if (const Pointer* p = FindPointer(f.id)) at = p->position;
            }
        }
    }
    QueuePointer(InputEventKind::PointerUp, pointer, at);
}

// Fingers get the smallest free id, so the first finger is 0. The mouse becomes
// pointer 0 only while no finger is down; later presses while it is held are ignored.
int InputState::MapPointer(const InputEvent& e, bool down) {
    if (e.pointer == kMousePointer) {
        if (down) {
            if (!fingers_.empty() || mouseIsFinger_) return -1;
            mouseIsFinger_ = true;
            mouseFingerId_ = 0;
            // The mouse takes a place in the list too, so a touch that arrives while it is held
            // gets id 1 and not 0.
            fingers_.push_back({kMousePointer, 0});
            return 0;
        }
        if (!mouseIsFinger_) return -1;
        return mouseFingerId_;
    }
    for (const auto& f : fingers_) {
        if (f.raw == e.pointer) return f.id;
    }
    // A move or release with no press before it is dropped by the callers, which skip negative
    // ids.
    if (!down) return -1;
    // With ids 0 and 2 in use, the next finger gets 1.
    int id = 0;
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](const FingerMap& f) { return f.id == id; })) ++id;
    fingers_.push_back({e.pointer, id});
    return id;
}

void InputState::BeginFrame(double now) {
    // Pointers released last frame are gone; the rest become stationary.
    std::erase_if(pointers_, [](const Pointer& p) {
        return p.phase == PointerPhase::Ended || p.phase == PointerPhase::Canceled;
    });
    for (auto& p : pointers_) p.phase = PointerPhase::Stationary;
    frameEvents_.clear();
    keys_.clear();
    text_.clear();
    dropped_.clear();
    wheel_ = 0;
    std::fill(std::begin(padPressed_), std::end(padPressed_), false);
    dpadClaimed_ = aClaimed_ = false;

    std::vector<InputEvent> events;
    // Emptying the queue first means each event is applied in one frame only.
    events.swap(queued_);
    for (auto& e : events) {
        // A time of 0 means the event was not stamped.
        if (e.time == 0) e.time = now;
        switch (e.kind) {
            case InputEventKind::Key:
                keys_.push_back(e.text);
                frameEvents_.push_back(e);
                break;
            case InputEventKind::Text:
                text_ += e.text;
                frameEvents_.push_back(e);
                break;
            case InputEventKind::FileDrop:
                dropped_.push_back(e.text);
                break;
            case InputEventKind::Wheel:
                wheel_ += e.wheelSteps;
                pointerPosition_ = e.position;
                frameEvents_.push_back(e);
                break;
            case InputEventKind::PointerDown: {
                int id = MapPointer(e, true);
                if (id < 0) break;
                bool mouse = e.pointer == kMousePointer;
                // A finger lifted and pressed again within one frame gets the same id while its
                // ended entry is still listed. Removing that entry keeps ids unique; frameEvents_
                // still holds both the release and the new press.
                std::erase_if(pointers_, [&](const Pointer& p) { return p.id == id; });
                Pointer p;
                p.id = id;
                p.fromMouse = mouse;
                p.position = p.startPosition = e.position;
                p.startTime = e.time;
                pointers_.push_back(p);
                pointerPosition_ = e.position;
                InputEvent mapped = e;
                mapped.pointer = id;
                frameEvents_.push_back(mapped);
                break;
            }
            case InputEventKind::PointerMove: {
                if (e.pointer == kMousePointer && !mouseIsFinger_) {
                    pointerPosition_ = e.position;  // hovering mouse
                    break;
                }
                int id = MapPointer(e, false);
                if (id < 0) break;
                for (auto& p : pointers_) {
                    if (p.id == id) {
                        p.position = e.position;
                        // Any phase other than Stationary set earlier in the frame stands.
                        if (p.phase == PointerPhase::Stationary) p.phase = PointerPhase::Moved;
                    }
                }
                pointerPosition_ = e.position;
                InputEvent mapped = e;
                mapped.pointer = id;
                frameEvents_.push_back(mapped);
                break;
            }
            case InputEventKind::PointerUp: {
                int id = MapPointer(e, false);
                if (id < 0) break;
                for (auto& p : pointers_) {
                    if (p.id == id) {
                        p.position = e.position;
                        // The entry stays for the rest of this frame so that readers can see the
                        // release; the next BeginFrame removes it. The id itself is free again at
                        // once.
                        p.phase = PointerPhase::Ended;
                    }
                }
                std::erase_if(fingers_, [&](const FingerMap& f) { return f.id == id; });
                // Cleared only after MapPointer, which needs the flag to find the mouse's id.
                if (e.pointer == kMousePointer) mouseIsFinger_ = false;
                pointerPosition_ = e.position;
                InputEvent mapped = e;
                mapped.pointer = id;
                frameEvents_.push_back(mapped);
                break;
            }
        }
    }

    std::vector<PadChange> pad;
    pad.swap(padQueued_);
    for (const PadChange& c : pad) {
        if (c.axis) {
            // The last value queued in a frame wins.
            padAxes_[c.control] = c.value;
            continue;
        }
        // A press and release within one frame still counts as a press.
        if (c.down && !padHeld_[c.control]) {
            padPressed_[c.control] = true;
            // B doubles as the escape key. Only the change from up to down gets here, so holding B
            // does not repeat it.
            if (static_cast<PadButton>(c.control) == PadButton::B) {
                InputEvent back;
                back.kind = InputEventKind::Key;
                back.text = "escape";
                back.time = now;
                keys_.push_back(back.text);
                frameEvents_.push_back(std::move(back));
            }
        }
        padHeld_[c.control] = c.down;
    }
}

// The result points into pointers_, so it must not be kept past the next BeginFrame.
const Pointer* InputState::FindPointer(int id) const {
    for (const auto& p : pointers_) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

// The claim sits on the pointer and BeginFrame does not reset it, so it lasts until the finger
// lifts. An unknown id changes nothing.
void InputState::ClaimForUi(int id) {
    for (auto& p : pointers_) {
        if (p.id == id) p.claimedByUi = true;
    }
}

// Hides the rest of this frame's input from later readers. Held buttons and axes stay, so a button
// held throughout does not count as a new press next frame.
void InputState::Swallow() {
    frameEvents_.clear();
    keys_.clear();
    text_.clear();
    wheel_ = 0;
    std::fill(std::begin(padPressed_), std::end(padPressed_), false);
    // Fingers already down stay claimed until they lift, so none of them can turn into a world
    // gesture halfway.
    for (auto& p : pointers_) p.claimedByUi = true;
}

bool InputState::IsClaimedByUi(int id) const {
    const Pointer* p = FindPointer(id);
    return p && p->claimedByUi;
}

// True only in the frame the key event arrived, not for as long as the key is held.
bool InputState::KeyDown(std::string_view name) const {
    return std::find(keys_.begin(), keys_.end(), name) != keys_.end();
}

}  // namespace fb
