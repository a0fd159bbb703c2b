#pragma once
// Questions about the X11 desktop a window lives on that SDL does not answer.
// Its own source (not in the unity batch): Xlib's macros stay out of the others.

struct SDL_Window;

namespace fb {

// True when the window is on an X server with no window manager (a bare X
// server, Xvfb): there SDL's fullscreen only changes SDL's idea of the window's
// size, never the window, so the window does fullscreen itself.
bool OnX11WithoutWindowManager(SDL_Window* window);

}  // namespace fb
