#pragma once
// A virtual X server of the test's own (Xvfb on a display nobody holds), with a real
// window manager when the test asks (openbox), and what a test asks the desktop: a window
// by its title anywhere in the tree, where its frame is, the whole screen as a PNG.
// Programs are started with posix_spawn and collected with Finish.

#include <SDL.h>
#include <SDL_image.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fbtest {

using XClock = std::chrono::steady_clock;

// Starts a program found on PATH (or by path) with the test's environment; -1 on failure.
inline pid_t Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// Waits up to `patience` for a child to end, then kills it; its exit status, or -1 when it
// had to be killed or did not exit by itself.
inline int Finish(pid_t pid, std::chrono::milliseconds patience) {
    const auto until = XClock::now() + patience;
    int status = 0;
    while (XClock::now() < until) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

// Polls `ready` every 20 ms until it holds or `patience` runs out.
inline bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds patience) {
    const auto until = XClock::now() + patience;
    while (XClock::now() < until) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ready();
}

class XServer {
public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer() {
        if (windowManager_ > 0) {
            ::kill(windowManager_, SIGTERM);
            Finish(windowManager_, std::chrono::seconds(5));
        }
        if (display_) XCloseDisplay(display_);
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            Finish(server_, std::chrono::seconds(5));
        }
    }

    // A server with one screen ("1600x900x24"), black behind the windows; false when none
    // would start. DISPLAY is set to it for the programs the test starts. The server picks
    // a free display itself and says which (-displayfd): a number chosen here could be
    // taken by another test between the look and the start, and the test would then talk
    // to that test's server.
    bool Start(const std::string& screen) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0 || ::fcntl(fds[1], F_SETFD, 0) != 0) return false;
        server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                         "-br"});
        ::close(fds[1]);
        std::string number;
        if (server_ > 0) {
            const auto until = XClock::now() + std::chrono::seconds(10);
            pollfd p{fds[0], POLLIN, 0};
            char c = 0;
            while (XClock::now() < until && ::poll(&p, 1, 100) >= 0) {
                if (!(p.revents & (POLLIN | POLLHUP))) continue;
                if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
                number += c;
            }
        }
        ::close(fds[0]);
        if (!number.empty()) {
            name_ = ":" + number;
            WaitUntil([&] { return (display_ = XOpenDisplay(name_.c_str())) != nullptr; }, std::chrono::seconds(5));
        }
        if (!display_ && server_ > 0) {
            Finish(server_, std::chrono::milliseconds(0));
            server_ = -1;
        }
        if (display_) {
            ::setenv("DISPLAY", name_.c_str(), 1);
            // Windows come and go while the test looks (a game closing): asking about one that
            // just went is no reason to stop the test, which Xlib's own handler would.
            XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        }
        return display_ != nullptr;
    }

    // openbox, with a home of its own (`home`) so that no one's settings reach it; true
    // once it manages the screen.
    bool StartWindowManager(const std::string& home) {
        ::setenv("HOME", home.c_str(), 1);
        windowManager_ = Spawn({"openbox", "--sm-disable"});
        if (windowManager_ < 0) return false;
        const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
        return WaitUntil([&] { return Property(DefaultRootWindow(display_), check, XA_WINDOW).size() == 1; },
                         std::chrono::seconds(10));
    }

    Display* display() const { return display_; }
    const std::string& Name() const { return name_; }

    // The window titled `title`, anywhere below the root (a window manager puts a client
    // inside its frame); 0 when there is none.
    Window FindWindow(const std::string& title) const { return Find(DefaultRootWindow(display_), title); }

    // The client's inner top-left on the screen.
    bool InnerPlace(Window client, int& x, int& y) const {
        Window child = 0;
        return XTranslateCoordinates(display_, client, DefaultRootWindow(display_), 0, 0, &x, &y, &child) != 0;
    }
    // What the window manager's frame adds on each side (_NET_FRAME_EXTENTS); false
    // until it has said.
    bool FrameExtents(Window client, long& left, long& right, long& top, long& bottom) const {
        const std::vector<long> e =
            Property(client, XInternAtom(display_, "_NET_FRAME_EXTENTS", False), XA_CARDINAL);
        if (e.size() != 4) return false;
        left = e[0], right = e[1], top = e[2], bottom = e[3];
        return true;
    }

    // The whole screen as a PNG (what a player would see); false with SDL's reason in `error`.
    bool SaveScreen(const std::string& path, std::string& error) const {
        const Window root = DefaultRootWindow(display_);
        XWindowAttributes a;
        XGetWindowAttributes(display_, root, &a);
        XImage* image = XGetImage(display_, root, 0, 0, static_cast<unsigned>(a.width),
                                  static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        if (!image) {
            error = "XGetImage refused the root window";
            return false;
        }
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, a.width, a.height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (s) {
            for (int y = 0; y < a.height; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
                for (int x = 0; x < a.width; ++x) {
                    const unsigned long p = XGetPixel(image, x, y);
                    row[x] = 0xff000000u | static_cast<uint32_t>(p & 0xffffffu);
                }
            }
        }
        XDestroyImage(image);
        const bool ok = s && IMG_SavePNG(s, path.c_str()) == 0;
        if (!ok) error = SDL_GetError();
        if (s) SDL_FreeSurface(s);
        return ok;
    }

private:
    Window Find(Window at, const std::string& title) const {
        char* name = nullptr;
        if (XFetchName(display_, at, &name) && name) {
            const bool match = title == name;
            XFree(name);
            if (match) return at;
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(display_, at, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) found = Find(children[i], title);
            if (children) XFree(children);
        }
        return found;
    }

    std::vector<long> Property(Window w, Atom property, Atom type) const {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<long> out;
        if (XGetWindowProperty(display_, w, property, 0, 16, False, type, &actual, &format, &count, &after, &data) ==
                Success &&
            data && format == 32) {
            const auto* values = reinterpret_cast<const long*>(data);
            out.assign(values, values + count);
        }
        if (data) XFree(data);
        return out;
    }

    std::string name_;
    pid_t server_ = -1, windowManager_ = -1;
    Display* display_ = nullptr;
};

}  // namespace fbtest
