/*
 * Detects a missing window manager by looking for the check window that one announces on the root
 * window.
 */
#include "platform/render/X11Desktop.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

namespace fb {

bool OnX11WithoutWindowManager(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL needs the caller's version filled in before it will fill the rest.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    // A window manager that follows the desktop conventions names its check window here.
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    // The lookup does not create the atom, so None means no client has ever used the name on this
    // server.
    if (check == None) return true;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &items, &after, &data);
    const bool found = status == Success && type == XA_WINDOW && items == 1;
    if (data) XFree(data);
    return !found;
#else
    (void)window;
    return false;
#endif
}

}  // namespace fb
