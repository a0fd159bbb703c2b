#pragma once
// Where the window was: its windowed place and size and whether it was
// fullscreen, kept in "window.json" in the data folder (a file of its own, apart
// from the saved records) and restored at the next start, clamped to a display
// that still exists. A damaged file is set aside with one log line and the
// window opens at its default place; one that cannot be read is never written over.
// No SDL here, so tests drive it directly.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace fb {

struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct WindowPlace {
    ScreenRect rect;  // the windowed place in screen points, even while fullscreen: x, y the
                      // frame's top-left (window manager's borders included), w, h the inner size
    bool fullscreen = false;
};

class WindowMemory {
public:
    static std::string FileIn(const std::string& dataDir);  // empty for an empty data folder

    static constexpr size_t kMaxFileBytes = 64u << 10;

    // The remembered place, or nothing: no file; a damaged one (not JSON, wrong values, larger
    // than kMaxFileBytes: logged once and moved aside); or one that cannot be read (a FIFO, a
    // device, no permission: logged once and left alone, and the next Save leaves it too).
    static std::optional<WindowPlace> Load(const std::string& file);
    // Atomically; true without writing for a file that its load could not read.
    static bool Save(const std::string& file, const WindowPlace& place, std::string& error);

    // Moves and shrinks `place` so that it lies on one of `displays`: the display it
    // overlaps most, or the first one when it overlaps none. Unchanged with no displays.
    static WindowPlace ClampToDisplays(WindowPlace place, const std::vector<ScreenRect>& displays);
};

}  // namespace fb
