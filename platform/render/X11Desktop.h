#pragma once
// Questions about the X11 desktop a window lives on that SDL does not answer.
// Its own source (not in the unity batch): Xlib's macros stay out of the others.

struct SDL_Window;

namespace fb {

// True when the window is on an X server with no window manager (a bare X
// server, Xvfb): there SDL's fullscreen only changes SDL's idea of the window's
// size, never the window, so the window does fullscreen itself.
bool OnX11WithoutWindowManager(SDL_Window* window);

// True when OpenGL for this window could only be drawn by the processor (Mesa's llvmpipe,
// softpipe or swrast): Mesa told to use its software drivers, no GPU device on the
// machine, or an X server that offers no direct rendering (Xvfb, most remote desktops).
// Asked without loading the GL stack, which is what a software driver costs most.
bool GlWouldBeSoftware(SDL_Window* window);

}  // namespace fb
