#include "platform/input/sdl/SdlInput.h"

#include <algorithm>

namespace fb {

SdlInput::SdlInput() {
    captureMouse = [](bool on) { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); };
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

// SDL finger ids are large and per device; the input state wants small numbers that
// never clash with the mouse's.
int SdlInput::RawFinger(SDL_FingerID finger, bool create) {
    for (const auto& f : fingers_) {
        if (f.sdl == finger) return f.raw;
    }
    if (!create) return -1;
    int raw = nextRaw_;
    nextRaw_ = nextRaw_ >= 1000000 ? 1 : nextRaw_ + 1;
    fingers_.push_back({finger, raw});
    return raw;
}

Vec2 SdlInput::MousePixels(float x, float y, const SdlScreen& screen) const {
    return {x * screen.pixelScaleX, static_cast<float>(screen.drawableHeight) - y * screen.pixelScaleY};
}

bool SdlInput::Translate(const SDL_Event& event, const SdlScreen& screen, InputState& input) {
    switch (event.type) {
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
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
            float steps = w.preciseY != 0 ? w.preciseY : static_cast<float>(w.y);
            if (w.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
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
            const char* name = KeyName(event.key.keysym.sym);
            if (!name) return false;
            // Held keys repeat only where repeating means something (editing text).
            const bool repeats = event.key.keysym.sym == SDLK_BACKSPACE || event.key.keysym.sym == SDLK_DELETE ||
                                 event.key.keysym.sym == SDLK_LEFT || event.key.keysym.sym == SDLK_RIGHT;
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
        case SDL_WINDOWEVENT:
            // A window that loses focus mid-drag may never see the button come up.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && buttonsDown_ != 0) {
                buttonsDown_ = 0;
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
