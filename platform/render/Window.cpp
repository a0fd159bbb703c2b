#include "platform/render/Window.h"

#include <SDL.h>


#include "platform/core/Engine.h"
#include "platform/input/sdl/SdlInput.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/WindowState.h"

namespace fb {

WindowState::~WindowState() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
}

void WindowState::Present() {
    SDL_RenderPresent(renderer);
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

std::unique_ptr<Window> Window::Open(Engine& engine, const WindowOptions& options, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start video: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    auto state = std::make_shared<WindowState>();
    state->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     options.width, options.height, flags);
    if (!state->window) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return nullptr;
    }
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

    std::unique_ptr<Window> w(new Window());
    w->state_ = std::move(state);
    w->input_ = std::make_unique<SdlInput>();
    w->ReportSize(engine);
    InstallRendering(engine, RenderTarget::ForWindow(*w));
    return w;
}

Window::~Window() = default;

int Window::PixelWidth() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(state_->renderer, &w, &h);
    return w;
}

int Window::PixelHeight() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(state_->renderer, &w, &h);
    return h;
}

bool Window::IsFullscreen() const {
    return (SDL_GetWindowFlags(state_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Window::ToggleFullscreen() {
    SDL_SetWindowFullscreen(state_->window, IsFullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::ReportSize(Engine& engine) {
    int pw = 0, ph = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(state_->renderer, &pw, &ph);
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
    Uint32 flags = SDL_GetWindowFlags(state_->window);
    state_->minimised = (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
    SDL_Event e;
    if (state_->minimised && !closed_) {
        // Nothing to show: sleep until something happens (or a few times a second,
        // so that timers still run).
        if (SDL_WaitEventTimeout(&e, 250)) Handle(engine, &e);
    }
    while (SDL_PollEvent(&e)) Handle(engine, &e);
    ReportSize(engine);
    state_->minimised =
        (SDL_GetWindowFlags(state_->window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
    return !closed_;
}

// The window's own events (closing, F11); everything else is input.
void Window::Handle(Engine& engine, const void* sdlEvent) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
        closed_ = true;
        return;
    }
    if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F11) ToggleFullscreen();
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) ReportSize(engine);
    SdlScreen screen;
    screen.drawableWidth = engine.ScreenWidth();
    screen.drawableHeight = engine.ScreenHeight();
    screen.pixelScaleX = pointsToPixels.x;
    screen.pixelScaleY = pointsToPixels.y;
    input_->Translate(e, screen, engine.Input());
}

}  // namespace fb
