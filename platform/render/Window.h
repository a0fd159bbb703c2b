#pragma once
// The game's window: titled "Flingball", resizable, 1280x720 by default, HiDPI
// aware (the engine's screen size is the drawable size in pixels), vsync on, F11
// toggles fullscreen. Each frame PumpEvents feeds the window's events into the
// engine's input (through fb_sdl_input, which flips y to the engine's bottom-left
// origin) and
// reports the drawable size and DPI; the render system draws and presents.
// While the window is minimised or hidden, PumpEvents waits for events instead
// of letting the loop spin.

#include <memory>
#include <string>

#include "platform/base/Math.h"

namespace fb {

class Engine;
class SdlInput;
struct WindowState;

struct WindowOptions {
    std::string title = "Flingball";
    int width = 1280, height = 720;  // in screen points; HiDPI displays give more pixels
    bool vsync = true;
    bool fullscreen = false;
};

class Window {
public:
    // Opens the window and installs rendering into it; nullptr with a message on failure.
    static std::unique_ptr<Window> Open(Engine& engine, const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Reads pending events into the engine; false once the window has been closed.
    bool PumpEvents(Engine& engine);
    bool ShouldQuit() const { return closed_; }
    void ToggleFullscreen();
    bool IsFullscreen() const;
    // The drawable size in pixels.
    int PixelWidth() const;
    int PixelHeight() const;

    const std::shared_ptr<WindowState>& State() const { return state_; }

private:
    Window() = default;
    void ReportSize(Engine& engine);
    void Handle(Engine& engine, const void* sdlEvent);

    std::shared_ptr<WindowState> state_;
    std::unique_ptr<SdlInput> input_;
    bool closed_ = false;
    Vec2 pointsToPixels{1, 1};
};

}  // namespace fb
