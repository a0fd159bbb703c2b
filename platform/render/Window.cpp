#include "platform/render/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/input/InputState.h"
#include "platform/input/sdl/SdlInput.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/WindowMemory.h"
#include "platform/render/WindowState.h"
#include "platform/render/X11Desktop.h"

namespace fb {

// The renderer goes before the window it draws into. Either may be null when Open gave up halfway.
WindowState::~WindowState() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
}

namespace {

// The frame (ARGB) into the window's surface, unless it was drawn there. An X server's
// usual surface is the same but for the unused top byte: rows are copied as they are.
bool CopyFrame(const SDL_Surface& frame, SDL_Surface& screen) {
    if (frame.pixels == screen.pixels) return true;  // drawn on the window's surface itself
    const Uint32 from = frame.format->format, to = screen.format->format;
    if (from == to || (from == SDL_PIXELFORMAT_ARGB8888 && to == SDL_PIXELFORMAT_RGB888)) {
        const size_t row = static_cast<size_t>(frame.w) * 4;
        for (int y = 0; y < frame.h; ++y) {
            std::memcpy(static_cast<uint8_t*>(screen.pixels) + static_cast<ptrdiff_t>(y) * screen.pitch,
                        static_cast<const uint8_t*>(frame.pixels) + static_cast<ptrdiff_t>(y) * frame.pitch, row);
        }
        return true;
    }
    return SDL_ConvertPixels(frame.w, frame.h, from, frame.pixels, frame.pitch, to, screen.pixels, screen.pitch) == 0;
}

}  // namespace

void WindowState::PixelSize(int& width, int& height) const {
    width = height = 0;
    if (renderer) {
        SDL_GetRendererOutputSize(renderer, &width, &height);
    } else {
        SDL_GetWindowSizeInPixels(window, &width, &height);
    }
}

void WindowState::Present(SDL_Surface* frame) {
    if (software) {
        // The surface is made again after a resize: asked for each frame.
        SDL_Surface* screen = SDL_GetWindowSurface(window);
        if (frame && screen && screen->w == frame->w && screen->h == frame->h && CopyFrame(*frame, *screen)) {
            SDL_UpdateWindowSurface(window);
        }
    } else {
        SDL_RenderPresent(renderer);
    }
    const uint64_t freq = SDL_GetPerformanceFrequency();
    int refresh = 60;
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0) refresh = mode.refresh_rate;
    const uint64_t period = freq / static_cast<uint64_t>(refresh);
    uint64_t now = SDL_GetPerformanceCounter();
    if (lastPresent != 0 && now - lastPresent + freq / 1000 < period) {
        uint64_t waitMs = (period - (now - lastPresent)) * 1000 / freq;
        if (waitMs > 0) SDL_Delay(static_cast<Uint32>(waitMs));
        now = SDL_GetPerformanceCounter();
    }
    lastPresent = now;
}

namespace {

// SDL falls back to drivers that show nothing (offscreen, dummy) when no display
// answers; a player would see a game running with no window. Those drivers count
// only when asked for by name (the tests do).
bool NoDisplayNamed() {
    // A variable set to nothing counts as unset.
    auto unset = [](const char* name) {
        const char* v = SDL_getenv(name);
        return !v || !*v;
    };
    return unset("SDL_VIDEODRIVER") && unset("DISPLAY") && unset("WAYLAND_DISPLAY");
}

// Must run after the video subsystem is up, since before that there is no current driver to ask
// about. Fills `error` only when it returns false.
bool UsableVideoDriver(std::string& error) {
    const char* current = SDL_GetCurrentVideoDriver();
    const std::string driver = current ? current : "";
    if (driver != "offscreen" && driver != "dummy") return true;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && driver == asked) return true;
    error = std::string("no usable display (SDL found only its ") + driver +
            " driver); run with --headless to play without a window";
    return false;
}

// Displays that fail to report or have no area are left out, so the list may be empty;
// ClampToDisplays then leaves the place as it is.
std::vector<ScreenRect> Displays() {
    std::vector<ScreenRect> out;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) == 0 && r.w > 0 && r.h > 0) out.push_back({r.x, r.y, r.w, r.h});
    }
    return out;
}

}  // namespace

std::unique_ptr<Window> Window::Open(Engine& engine, const WindowOptions& options, std::string& error) {
    if (NoDisplayNamed()) {
        error = "no usable display (neither DISPLAY nor WAYLAND_DISPLAY is set); run with --headless to play without a "
                "window";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no usable display (") + SDL_GetError() + "); run with --headless to play without a window";
        return nullptr;
    }
    if (!UsableVideoDriver(error)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    const std::string memoryFile = WindowMemory::FileIn(engine.Config().dataDir);
    WindowPlace place{{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED),
                       options.width, options.height},
                      options.fullscreen};
    const WindowOptions defaults;
    if (options.width == defaults.width && options.height == defaults.height) {
        if (auto remembered = WindowMemory::Load(memoryFile)) place = WindowMemory::ClampToDisplays(*remembered, Displays());
    }
    auto state = std::make_shared<WindowState>();
    state->window =
        SDL_CreateWindow(options.title.c_str(), place.rect.x, place.rect.y, place.rect.w, place.rect.h, flags);
    if (!state->window) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return nullptr;
    }
    // SDL_RENDER_DRIVER names one of SDL's renderers: whoever set it wants that one.
    const char* sdlRenderer = SDL_getenv("SDL_RENDER_DRIVER");
    const bool software = options.presenter == FramePresenter::Software ||
                          (options.presenter == FramePresenter::Auto && !(sdlRenderer && *sdlRenderer) &&
                           GlWouldBeSoftware(state->window));
    if (software) {
        // Our own frame (the headless one) on the window's surface. Without the hint SDL
        // would back that surface with a GL texture: the very stack this avoids.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_GetWindowSurface(state->window)) {
            state->software = true;
        } else if (options.presenter == FramePresenter::Software) {
            error = std::string("cannot draw into the window: ") + SDL_GetError();
            return nullptr;
        }
        // Otherwise a desktop whose windows have no surface of their own: SDL's renderer.
    }
    if (!state->software) {
        Uint32 rflags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        state->renderer = SDL_CreateRenderer(state->window, -1, rflags);
        if (!state->renderer) {
            // No GPU: SDL's software renderer in the window still works.
            state->renderer = SDL_CreateRenderer(state->window, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!state->renderer) {
            error = std::string("cannot make a renderer: ") + SDL_GetError();
            return nullptr;
        }
        SDL_RendererInfo info;
        state->vsync = SDL_GetRendererInfo(state->renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    }

    std::unique_ptr<Window> w(new Window());
    w->state_ = std::move(state);
    w->input_ = std::make_unique<SdlInput>();
    w->memoryFile_ = memoryFile;
    w->NoteWindowedPlace();
    if (place.fullscreen) w->ToggleFullscreen();
    w->ReportSize(engine);
    InstallRendering(engine, RenderTarget::ForWindow(*w));
    return w;
}

// Sound paused by this window is resumed first, even when there is no place to save. A failed save
// is only logged, as nothing can be returned from here.
Window::~Window() {
    PauseSound(false);
    if (memoryFile_.empty() || !state_) return;
    // In fullscreen the live rectangle is the display's, so the one noted before the switch is
    // saved instead.
    if (!IsFullscreen()) NoteWindowedPlace();
    std::string error;
    const WindowPlace place{{windowedX_, windowedY_, windowedW_, windowedH_}, IsFullscreen()};
    if (!WindowMemory::Save(memoryFile_, place, error)) Log::Line("cannot keep the window's place: " + error);
}

void Window::NoteWindowedPlace() {
    // SDL gives the inner place; a window manager puts a new window's frame where it was
    // asked to, so the frame's place is kept (or every start would open a title bar lower).
    int x = 0, y = 0, top = 0, left = 0;
    SDL_GetWindowPosition(state_->window, &x, &y);
    if (SDL_GetWindowBordersSize(state_->window, &top, &left, nullptr, nullptr) != 0) top = left = 0;
    windowedX_ = x - std::max(left, 0);
    windowedY_ = y - std::max(top, 0);
    SDL_GetWindowSize(state_->window, &windowedW_, &windowedH_);
}

void Window::PauseSound(bool pause) {
    soundPaused_ = pause;
    if (pause) {
        // SDL gives no list of open devices; their ids are small numbers.
        for (SDL_AudioDeviceID id = 1; id <= 16; ++id) {
            // Only devices that are playing are paused and listed, so one that was already paused
            // by other code stays paused on resume.
            if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) {
                SDL_PauseAudioDevice(id, 1);
                pausedSound_.push_back(id);
            }
        }
    } else {
        for (uint32_t id : pausedSound_) SDL_PauseAudioDevice(id, 0);
        pausedSound_.clear();
    }
}

int Window::PixelWidth() const {
    int w = 0, h = 0;
    state_->PixelSize(w, h);
    return w;
}

int Window::PixelHeight() const {
    int w = 0, h = 0;
    state_->PixelSize(w, h);
    return h;
}

bool Window::ShowsSoftwareFrame() const { return state_->software; }

// SDL_WINDOW_FULLSCREEN_DESKTOP contains the plain SDL_WINDOW_FULLSCREEN bit, so testing for a
// non-zero result catches both of SDL's modes.
bool Window::IsFullscreen() const {
    return coversDisplay_ || (SDL_GetWindowFlags(state_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

// Four cases, tried in order: leave our own borderless cover, leave SDL's fullscreen, enter the
// cover where no window manager runs, or enter SDL's fullscreen. The cover is tested first because
// IsFullscreen is true for it too, and SDL's call would not undo it.
void Window::ToggleFullscreen() {
    SDL_Window* window = state_->window;
    if (coversDisplay_) {
        coversDisplay_ = false;
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, windowedW_, windowedH_);
        SDL_SetWindowPosition(window, windowedX_, windowedY_);
    } else if (IsFullscreen()) {
        SDL_SetWindowFullscreen(window, 0);
    } else if (OnX11WithoutWindowManager(window)) {
        SDL_Rect bounds;
        // SDL gives a negative index on failure; the first display is used then. If the bounds
        // cannot be had, nothing has been changed yet and the window stays windowed.
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &bounds) != 0) return;
        // Noted before the window is resized, or the display's own rectangle would become the
        // windowed place.
        NoteWindowedPlace();
        coversDisplay_ = true;
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, bounds.w, bounds.h);
    } else {
        NoteWindowedPlace();
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    Log::Line(std::string("window: ") + (IsFullscreen() ? "fullscreen " : "windowed ") + std::to_string(w) + "x" +
              std::to_string(h));
}

void Window::ReportSize(Engine& engine) {
    int pw = 0, ph = 0, ww = 0, wh = 0;
    state_->PixelSize(pw, ph);
    SDL_GetWindowSize(state_->window, &ww, &wh);
    if (pw > 0 && ph > 0 && (pw != engine.ScreenWidth() || ph != engine.ScreenHeight())) engine.SetScreenSize(pw, ph);
    pointsToPixels = {ww > 0 ? static_cast<float>(pw) / ww : 1.0f, wh > 0 ? static_cast<float>(ph) / wh : 1.0f};
    float ddpi = 0;
    int display = SDL_GetWindowDisplayIndex(state_->window);
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) {
        engine.SetScreenDpi(ddpi);
    }
}

bool Window::PumpEvents(Engine& engine) {
    // F11 from the keyboard or a script, seen in the frame that just ran.
    if (engine.Input().KeyDown("f11")) ToggleFullscreen();
    // Read before any event is handled, because it decides whether this call may block.
    Uint32 flags = SDL_GetWindowFlags(state_->window);
    state_->minimised = (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
    SDL_Event e;
    if (state_->minimised && !closed_) {
        // Nothing to show: sleep until something happens (or a few times a second,
        // so that timers still run).
        if (SDL_WaitEventTimeout(&e, 250)) Handle(engine, &e);
    }
    while (SDL_PollEvent(&e)) Handle(engine, &e);
    // Also run when no resize event came, which picks up a toggle made above or a new DPI.
    ReportSize(engine);
    // Read a second time, since the events just handled may have minimised or restored the window.
    state_->minimised =
        (SDL_GetWindowFlags(state_->window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
    // Told to the engine only on a change. Minimising also clears the focus, but restoring does
    // not set it again: that is left to the focus event.
    if (state_->minimised != reportedMinimised_) {
        reportedMinimised_ = state_->minimised;
        WindowStatus status = engine.CurrentWindowStatus();
        status.minimised = state_->minimised;
        if (status.minimised) status.focused = false;
        engine.SetWindowStatus(status);
    }
    if (state_->minimised != soundPaused_) PauseSound(state_->minimised);
    if (!state_->minimised && !IsFullscreen()) NoteWindowedPlace();
    return !closed_;
}

// The window's own events (closing, resizing); everything else is input.
void Window::Handle(Engine& engine, const void* sdlEvent) {
    // A close request ends here and never reaches the input. Other events, resizing and focus
    // among them, go on to Translate after their own handling.
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
        closed_ = true;
        return;
    }
    // Done at once rather than at the end of PumpEvents, so that later events in the same batch
    // are translated with the new size and scale.
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) ReportSize(engine);
    // Only the desktop's changes are passed on, so that a script's `window` command holds
    // until the desktop says otherwise.
    if (e.type == SDL_WINDOWEVENT &&
        (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)) {
        WindowStatus status = engine.CurrentWindowStatus();
        status.focused = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        engine.SetWindowStatus(status);
    }
    SdlScreen screen;
    screen.drawableWidth = engine.ScreenWidth();
    screen.drawableHeight = engine.ScreenHeight();
    screen.pixelScaleX = pointsToPixels.x;
    screen.pixelScaleY = pointsToPixels.y;
    input_->Translate(e, screen, engine.Input());
}

}  // namespace fb
