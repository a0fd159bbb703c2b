#pragma once
// The SDL window and its renderer, shared by the Window (events) and the render
// system (drawing, presenting) so that neither outlives what it uses. Internal.

#include <SDL.h>

#include <cstdint>

namespace fb {

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;  // none when the window shows our software frame
    bool software = false;             // frames are copied to the window's surface
    bool vsync = false;
    bool minimised = false;
    uint64_t lastPresent = 0;  // performance counter

    ~WindowState();
    // The drawable size in pixels.
    void PixelSize(int& width, int& height) const;
    // Presents the frame (`frame`: the software frame to copy to the window's surface);
    // sleeps out the rest of a display refresh when vsync does not hold the loop back
    // (some drivers ignore it, the window's surface has none), so an idle scene does not
    // spin a core.
    void Present(SDL_Surface* frame);
};

}  // namespace fb
