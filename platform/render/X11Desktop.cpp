/*
 * Inspects the window's X server, the environment and the device files to tell whether a window
 * manager runs and whether OpenGL would fall to the processor. Both questions reach the X
 * connection through SDL's window information, and nothing is kept between calls. Without X11
 * support in SDL the first answers false and the second goes by environment and devices alone.
 */
#include "platform/render/X11Desktop.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

namespace fb {

bool OnX11WithoutWindowManager(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL reads this version to learn the struct's layout, so it must be filled in before the
    // call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    // A window manager that follows the desktop conventions names its check window here.
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    // The name was looked up without creating it, so None means no client has introduced it to
    // this server and no such property can exist.
    if (check == None) return true;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &items, &after, &data);
    // Success alone is not enough: a property that is absent or of another type also returns
    // Success, with no items.
    const bool found = status == Success && type == XA_WINDOW && items == 1;
    if (data) XFree(data);
    return !found;
#else
    (void)window;
    return false;
#endif
}

namespace {

bool MesaAskedForSoftware() {
    const char* always = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    // Unset, empty, "0" and "false" do not count as asking; the comparison is case-sensitive.
    if (always && *always && std::string(always) != "0" && std::string(always) != "false") return true;
    const char* gallium = std::getenv("GALLIUM_DRIVER");
    const std::string driver = gallium ? gallium : "";
    return driver == "llvmpipe" || driver == "softpipe" || driver == "swrast";
}

// A render node (any GPU a DRM driver drives) or NVIDIA's own device.
bool HasGpuDevice() {
    std::error_code ec;
    if (std::filesystem::exists("/dev/nvidiactl", ec)) return true;
    // The error code keeps a missing /dev/dri from throwing: the loop is skipped and the answer is
    // false.
    for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
    }
    return false;
}

}  // namespace

bool GlWouldBeSoftware(SDL_Window* window) {
    if (MesaAskedForSoftware() || !HasGpuDevice()) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        Display* display = info.info.x11.display;
        int opcode = 0, event = 0, error = 0;
        // One of these extensions is enough to count as direct rendering.
        for (const char* direct : {"DRI3", "DRI2", "NV-GLX"}) {
            if (XQueryExtension(display, direct, &opcode, &event, &error)) return false;
        }
        return true;
    }
#else
    (void)window;
#endif
    return false;
}

}  // namespace fb
