/*
 * Turns SDL events into entries queued on an InputState, with Translate as the single way in. Each
 * event goes through one switch that filters it, converts its position or value with the small
 * helpers and queues the result. What must outlive a single event is kept in the object: the
 * numbers given to fingers that are down, whether the left mouse button is held, and which pads
 * are open with what each one holds. Those records let a release, an unplugged pad or a lost focus
 * end what an earlier event began. SDL's mouse capture and controller calls go through replaceable
 * function members.
 */
#include "platform/input/sdl/SdlInput.h"

#include <algorithm>

namespace fb {

// Sets the default hooks, then starts SDL's controller part if it is wanted and not yet running.
SdlInput::SdlInput() {
    captureMouse = [](bool on) { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); };
    // Gives back the instance id, not the device index: later button, axis and removal events name
    // the pad by instance id.
    openController = [](int deviceIndex) {
        SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
        if (!pad) return -1;
        return static_cast<int>(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)));
    };
    closeController = [](int instanceId) {
        if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(instanceId)) SDL_GameControllerClose(pad);
    };
    // Only next to a window (SDL's video part running): the pads' events come through its
    // event queue. A pad that cannot be used leaves the rest of the input as it is.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
        // True only when this object started the controller part itself, so the destructor leaves
        // alone one that was already running.
        startedControllers_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    }
}

SdlInput::~SdlInput() {
    // Pads are closed before the controller part is shut down, since closing needs it still
    // running.
    for (const Pad& pad : pads_) {
        if (closeController) closeController(pad.instance);
    }
    if (startedControllers_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

std::vector<int> SdlInput::OpenControllers() const {
    std::vector<int> out;
    for (const Pad& pad : pads_) out.push_back(pad.instance);
    return out;
}

// The two enums number their buttons differently (Start is 6 in SDL, 5 here), so a cast would not
// do. Count is no valid index; Translate rejects it before touching a pad's arrays.
PadButton SdlInput::PadButtonOf(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
        default: return PadButton::Count;
    }
}

PadAxis SdlInput::PadAxisOf(Uint8 sdlAxis) {
    switch (sdlAxis) {
        case SDL_CONTROLLER_AXIS_LEFTX: return PadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY: return PadAxis::LeftY;
        case SDL_CONTROLLER_AXIS_RIGHTX: return PadAxis::RightX;
        case SDL_CONTROLLER_AXIS_RIGHTY: return PadAxis::RightY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return PadAxis::LeftTrigger;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return PadAxis::RightTrigger;
        default: return PadAxis::Count;
    }
}

// Dividing by 32767 lets full positive travel reach exactly 1; -32768 would give slightly less
// than -1, hence the clamp. A left stick pushed fully forward reads -32768, becomes -1 and is
// returned as 1. No dead zone is applied here.
float SdlInput::PadAxisReading(PadAxis axis, Sint16 raw) {
    const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    // SDL's sticks read positive when pulled towards the player.
    return axis == PadAxis::LeftY || axis == PadAxis::RightY ? -v : v;
}

// The pointer leads into pads_, so it is good only until a pad is added or erased.
SdlInput::Pad* SdlInput::FindPad(int instance) {
    for (Pad& pad : pads_) {
        if (pad.instance == instance) return &pad;
    }
    return nullptr;
}

// Releases only what this pad last reported as held or deflected. InputState merges all pads into
// one, so controls this pad was not using are left as they are. The pad's own record is not
// cleared; the caller erases it.
void SdlInput::LetGo(const Pad& pad, InputState& input) {
    for (int i = 0; i < kPadButtonCount; ++i) {
        if (pad.held[i]) input.QueuePadButton(static_cast<PadButton>(i), false);
    }
    for (int i = 0; i < kPadAxisCount; ++i) {
        if (pad.deflected[i]) input.QueuePadAxis(static_cast<PadAxis>(i), 0);
    }
}

const char* SdlInput::KeyName(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE: case SDLK_AC_BACK: return "escape";
        case SDLK_RETURN: case SDLK_KP_ENTER: return "return";
        case SDLK_BACKSPACE: return "backspace";
        case SDLK_TAB: return "tab";
        case SDLK_SPACE: return "space";
        case SDLK_DELETE: return "delete";
        case SDLK_LEFT: return "left";
        case SDLK_RIGHT: return "right";
        case SDLK_UP: return "up";
        case SDLK_DOWN: return "down";
        case SDLK_HOME: return "home";
        case SDLK_END: return "end";
        case SDLK_F11: return "f11";
        case SDLK_m: return "m";  // mute
        case SDLK_r: return "r";  // play again
        default: return nullptr;
    }
}

// Ctrl with a key outside the list falls back to the plain name, so Ctrl+R is still "r". Shift
// matters only for Z: Ctrl+Shift+Y gives "ctrl+y".
const char* SdlInput::KeyName(SDL_Keycode key, Uint16 modifiers) {
    if (!(modifiers & KMOD_CTRL)) return KeyName(key);
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    switch (key) {
        case SDLK_z: return shift ? "ctrl+shift+z" : "ctrl+z";
        case SDLK_y: return "ctrl+y";
        case SDLK_d: return "ctrl+d";
        case SDLK_s: return "ctrl+s";
        case SDLK_a: return "ctrl+a";
        default: return KeyName(key);
    }
}

// SDL finger ids are large and per device; the input state wants small numbers that
// never clash with the mouse's.
int SdlInput::RawFinger(SDL_FingerID finger, bool create) {
    for (const auto& f : fingers_) {
        if (f.sdl == finger) return f.raw;
    }
    // A move or release of a finger whose press was not seen gets no number, and Translate drops
    // it.
    if (!create) return -1;
    int raw = nextRaw_;
    // Numbers run from 1 to 1000000 and then start again at 1, so they stay clear of kMousePointer
    // (-1).
    nextRaw_ = nextRaw_ >= 1000000 ? 1 : nextRaw_ + 1;
    fingers_.push_back({finger, raw});
    return raw;
}

// The mouse comes in window units from the top left. With a scale of 2 and a drawable height of
// 1440, (100, 50) becomes (200, 1340).
Vec2 SdlInput::MousePixels(float x, float y, const SdlScreen& screen) const {
    return {x * screen.pixelScaleX, static_cast<float>(screen.drawableHeight) - y * screen.pixelScaleY};
}

// Returns false for events that are filtered out or not used. A newly opened pad returns true
// although it queues nothing.
bool SdlInput::Translate(const SDL_Event& event, const SdlScreen& screen, InputState& input) {
    switch (event.type) {
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Fractions are measured from the top left: (0.5, 0.25) in a 1280 by 720 drawable
            // becomes (640, 540).
            const SDL_TouchFingerEvent& t = event.tfinger;
            if (t.touchId == SDL_MOUSE_TOUCHID) return false;  // made up from the mouse
            // Finger positions are fractions of the window.
            Vec2 at{t.x * static_cast<float>(screen.drawableWidth),
                    (1.0f - t.y) * static_cast<float>(screen.drawableHeight)};
            int raw = RawFinger(t.fingerId, event.type == SDL_FINGERDOWN);
            if (raw < 0) return false;
            InputEventKind kind = event.type == SDL_FINGERDOWN   ? InputEventKind::PointerDown
                                  : event.type == SDL_FINGERUP ? InputEventKind::PointerUp
                                                               : InputEventKind::PointerMove;
            input.QueuePointer(kind, raw, at);
            if (event.type == SDL_FINGERUP) {
                // Forgotten only after the release is queued under its number. A later touch gets
                // a new number even if SDL reuses the finger id.
                std::erase_if(fingers_, [&](const Finger& f) { return f.sdl == t.fingerId; });
            }
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const SDL_MouseButtonEvent& b = event.button;
            if (b.which == SDL_TOUCH_MOUSEID) return false;  // made up from a finger
            if (b.button != SDL_BUTTON_LEFT) return false;
            Vec2 at = MousePixels(static_cast<float>(b.x), static_cast<float>(b.y), screen);
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            input.QueuePointer(down ? InputEventKind::PointerDown : InputEventKind::PointerUp,
                               InputState::kMousePointer, at);
            // Read before the bit changes, so capture switches only when the held state does: 0 to
            // 1 turns it on, 1 to 0 turns it off, and a release that finds the bit already clear
            // calls nothing.
            const bool wasHeld = buttonsDown_ != 0;
            if (down) {
                buttonsDown_ |= 1u;
            } else {
                buttonsDown_ &= ~1u;
            }
            if (captureMouse && wasHeld != (buttonsDown_ != 0)) captureMouse(buttonsDown_ != 0);
            return true;
        }
        case SDL_MOUSEMOTION: {
            const SDL_MouseMotionEvent& m = event.motion;
            if (m.which == SDL_TOUCH_MOUSEID) return false;
            input.QueueMove(InputState::kMousePointer,
                            MousePixels(static_cast<float>(m.x), static_cast<float>(m.y), screen));
            return true;
        }
        case SDL_MOUSEWHEEL: {
            const SDL_MouseWheelEvent& w = event.wheel;
            if (w.which == SDL_TOUCH_MOUSEID) return false;
            // Fractional steps win when SDL reports them; otherwise the whole steps in y are used.
            float steps = w.preciseY != 0 ? w.preciseY : static_cast<float>(w.y);
            // A flipped wheel reports the opposite sign; negating it keeps positive as away from
            // the user.
            if (w.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
            // Purely sideways scrolling ends here, as only the vertical part is read.
            if (steps == 0) return false;
            InputEvent e;
            e.kind = InputEventKind::Wheel;
            e.pointer = InputState::kMousePointer;
            e.wheelSteps = steps;
            e.position = MousePixels(static_cast<float>(w.mouseX), static_cast<float>(w.mouseY), screen);
            input.Queue(std::move(e));
            return true;
        }
        case SDL_KEYDOWN: {
            const char* name = KeyName(event.key.keysym.sym, event.key.keysym.mod);
            if (!name) return false;
            // Held keys repeat only where repeating means something (editing text).
            const bool repeats = event.key.keysym.sym == SDLK_BACKSPACE || event.key.keysym.sym == SDLK_DELETE ||
                                 event.key.keysym.sym == SDLK_LEFT || event.key.keysym.sym == SDLK_RIGHT;
            // Holding Escape therefore counts as one press, while holding Backspace goes on
            // deleting.
            if (event.key.repeat && !repeats) return false;
            InputEvent e;
            e.kind = InputEventKind::Key;
            e.text = name;
            input.Queue(std::move(e));
            return true;
        }
        case SDL_TEXTINPUT: {
            InputEvent e;
            e.kind = InputEventKind::Text;
            e.text = event.text.text;
            if (e.text.empty()) return false;
            input.Queue(std::move(e));
            return true;
        }
        case SDL_DROPFILE: {
            InputEvent e;
            e.kind = InputEventKind::FileDrop;
            if (event.drop.file) e.text = event.drop.file;
            // SDL hands over ownership of the path, so it is freed once copied, and before the
            // empty check so that every way out frees it. The same event must not be translated
            // twice.
            SDL_free(event.drop.file);
            if (e.text.empty()) return false;
            input.Queue(std::move(e));
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            if (!openController) return false;
            // Here `which` is a device index; in the removal event below it is an instance id.
            const int instance = openController(event.cdevice.which);
            if (instance < 0) return false;
            if (FindPad(instance)) {
                if (closeController) closeController(instance);  // SDL counts every open
                return false;
            }
            pads_.push_back(Pad{instance});
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            const int instance = event.cdevice.which;
            Pad* pad = FindPad(instance);
            if (!pad) return false;
            // Must come before the erase, which destroys the record that `pad` points to. A pad
            // unplugged with A held and LeftX deflected queues A up and LeftX 0.
            LetGo(*pad, input);
            if (closeController) closeController(instance);
            std::erase_if(pads_, [&](const Pad& p) { return p.instance == instance; });
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const PadButton button = PadButtonOf(event.cbutton.button);
            Pad* pad = FindPad(event.cbutton.which);
            // Checked before the array writes below: Count would index one past the end of `held`.
            if (button == PadButton::Count || !pad) return false;
            const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
            pad->held[static_cast<int>(button)] = down;
            input.QueuePadButton(button, down);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const PadAxis axis = PadAxisOf(event.caxis.axis);
            Pad* pad = FindPad(event.caxis.which);
            if (axis == PadAxis::Count || !pad) return false;
            const float reading = PadAxisReading(axis, event.caxis.value);
            // Any non-zero reading counts, even one inside the stick's dead zone, so that removal
            // sets the axis back to exactly 0.
            pad->deflected[static_cast<int>(axis)] = reading != 0;
            input.QueuePadAxis(axis, reading);
            return true;
        }
        case SDL_WINDOWEVENT:
            // A window that loses focus mid-drag may never see the button come up.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && buttonsDown_ != 0) {
                buttonsDown_ = 0;
                // A focus event carries no mouse position, so the drag ends at the pointer's last
                // one.
                input.QueueUp(InputState::kMousePointer);
                if (captureMouse) captureMouse(false);
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace fb
