#pragma once
// The game's window: titled "Flingball", resizable, 1280x720 by default, HiDPI
// aware (the engine's screen size is the drawable size in pixels), vsync on, F11
// toggles fullscreen. Each frame PumpEvents feeds the window's events into the
// engine's input (through fb_sdl_input, which flips y to the engine's bottom-left
// origin) and
// reports the drawable size and DPI; the render system draws and presents.
// While the window is minimised or hidden, PumpEvents waits for events instead
// of letting the loop spin, and the sound is paused. Focus and minimising go to
// the engine (Engine::SetWindowStatus) as they change. The window's place, size
// and fullscreen are remembered in the data folder (WindowMemory) when it
// closes and restored when it opens, unless the options ask for another size. The
// place kept is the frame's (the inner place less the window manager's borders): a
// window manager puts a new window's frame where it was asked to.

#include <memory>
#include <string>
#include <vector>
#include <cstdint>

#include "platform/base/Math.h"

namespace fb {

class Engine;
class SdlInput;
struct WindowState;

// How the window shows a frame: our software frame copied to the window's surface (no
// GL stack loaded), or SDL's accelerated renderer; Auto takes the software frame where
// OpenGL would be drawn by the processor anyway (GlWouldBeSoftware), unless
// SDL_RENDER_DRIVER asks SDL for one of its renderers by name.
enum class FramePresenter { Auto, Software, Gl };

struct WindowOptions {
    std::string title = "Flingball";
    int width = 1280, height = 720;  // in screen points; HiDPI displays give more pixels
    bool vsync = true;
    bool fullscreen = false;
    FramePresenter presenter = FramePresenter::Auto;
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
    // True when the window shows our own software frame (no SDL renderer).
    bool ShowsSoftwareFrame() const;

private:
    Window() = default;
    void ReportSize(Engine& engine);
    void Handle(Engine& engine, const void* sdlEvent);

    std::shared_ptr<WindowState> state_;
    std::unique_ptr<SdlInput> input_;
    bool closed_ = false;
    Vec2 pointsToPixels{1, 1};
    // Fullscreen done by the window itself (a borderless window over the display)
    // where SDL's cannot be (no window manager), and the windowed place to go back to.
    bool coversDisplay_ = false;
    int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0;
    void NoteWindowedPlace();
    // The place is remembered here at the end (empty: nowhere).
    std::string memoryFile_;
    // While minimised the sound devices are paused (those this window paused).
    void PauseSound(bool pause);
    std::vector<uint32_t> pausedSound_;
    bool soundPaused_ = false;
    // The minimising last told to the engine (Engine::SetWindowStatus).
    bool reportedMinimised_ = false;
};

}  // namespace fb
