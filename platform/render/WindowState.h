#pragma once
// The SDL window and its renderer, shared by the Window (events) and the render
// system (drawing, presenting) so that neither outlives what it uses. Internal.

#include <SDL.h>

#include <cstdint>

namespace fb {

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool vsync = false;
    bool minimised = false;
    uint64_t lastPresent = 0;  // performance counter

    ~WindowState();
    // Presents the frame; sleeps out the rest of a display refresh when vsync
    // does not hold the loop back (some drivers ignore it), so an idle scene does
    // not spin a core.
    void Present();
};

}  // namespace fb
