#pragma once
// Turns SDL events into the engine's input events. The window code calls Translate
// once per SDL event with the drawable size and the pixel scale (drawable pixels per
// window unit), so positions come out in drawable pixels from the bottom-left, y up.
//
// Touch fingers are pointers of their own; the mouse is the mouse pointer (the input
// state makes it finger 0 while no finger is down). Events SDL synthesises from one
// source for the other are dropped, so nothing counts twice. While a mouse button
// is held the mouse is captured, so a drag released outside the window still ends.
//
// Game controllers are opened as they are plugged in (SDL reports the ones already
// there the same way once its controller part runs) and closed when they go; a pad
// that goes lets go of everything it held, so nothing stays pressed or deflected.

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/input/InputState.h"

namespace fb {

struct SdlScreen {
    int drawableWidth = 1280;
    int drawableHeight = 720;
    float pixelScaleX = 1.0f;  // drawable pixels per window unit (2 on a high-density display)
    float pixelScaleY = 1.0f;
};

class SdlInput {
public:
    SdlInput();
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // True when the event was input (and is now queued in `input`).
    bool Translate(const SDL_Event& event, const SdlScreen& screen, InputState& input);

    // Called with true when a mouse drag starts and false when it ends; SDL's mouse
    // capture by default.
    std::function<void(bool)> captureMouse;

    // The key names the engine uses ("escape", "return", "left", "f11", ...), or
    // nullptr for keys the game does not read.
    static const char* KeyName(SDL_Keycode key);
    // The same with the modifiers held: the editor's shortcuts with Ctrl ("ctrl+z",
    // "ctrl+shift+z", "ctrl+y", "ctrl+d", "ctrl+s", "ctrl+a"), otherwise KeyName(key).
    static const char* KeyName(SDL_Keycode key, Uint16 modifiers);

    // Opens the controller at an SDL device index and gives its instance id, or -1;
    // closes one by instance id. SDL's by default (tests put their own).
    std::function<int(int deviceIndex)> openController;
    std::function<void(int instanceId)> closeController;
    // The instance ids of the open controllers.
    std::vector<int> OpenControllers() const;

    // SDL's controller buttons and axes in the engine's terms (Count when not used).
    static PadButton PadButtonOf(Uint8 sdlButton);
    static PadAxis PadAxisOf(Uint8 sdlAxis);
    // SDL's raw reading (-32768 to 32767) to the engine's range, y up for the sticks.
    static float PadAxisReading(PadAxis axis, Sint16 raw);

private:
    int RawFinger(SDL_FingerID finger, bool create);
    Vec2 MousePixels(float x, float y, const SdlScreen& screen) const;

    struct Finger {
        SDL_FingerID sdl;
        int raw;
    };
    std::vector<Finger> fingers_;
    int nextRaw_ = 1;
    uint32_t buttonsDown_ = 0;

    struct Pad {
        int instance = -1;
        bool held[kPadButtonCount] = {};
        bool deflected[kPadAxisCount] = {};
    };
    Pad* FindPad(int instance);
    void LetGo(const Pad& pad, InputState& input);
    std::vector<Pad> pads_;
    bool startedControllers_ = false;
};

}  // namespace fb
