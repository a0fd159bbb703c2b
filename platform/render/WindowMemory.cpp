/*
 * Stores the window's place as a small JSON object and fits a remembered place to the displays
 * present now. Load accepts the file only as a whole: one missing, mistyped or out-of-range value
 * rejects it and moves it aside. What Load returns may still lie off the screen, so it goes
 * through ClampToDisplays before a window is opened with it.
 */
#include "platform/render/WindowMemory.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/data/AtomicFile.h"
#include "platform/data/DamagedFile.h"

namespace fb {
namespace {

// Limits either side of the window; coordinates may reach four times as far in both directions.
constexpr int kLargestSide = 16384;

// The shared area of two rectangles. Ones that only touch along an edge share 0, and so count as
// apart.
long Overlap(const ScreenRect& a, const ScreenRect& b) {
    const long w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const long h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

std::string WindowMemory::FileIn(const std::string& dataDir) {
    return dataDir.empty() ? std::string() : dataDir + "/window.json";
}

std::optional<WindowPlace> WindowMemory::Load(const std::string& file) {
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec)) return std::nullopt;
    std::string bytes, error;
    if (!AtomicFile::ReadAll(file, bytes, error)) {
        Log::Line("cannot read " + file + " (" + error + "); the window opens at its default place");
        return std::nullopt;
    }
    WindowPlace place;
    // With exceptions off, bad JSON gives a discarded value, which fails the is_object test below.
    const nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
    // Checks the range on the wide value before narrowing it to int. A number written as 3.0 is
    // not an integer here and is refused.
    auto whole = [&](const char* key, int low, int& out) {
        if (!j.contains(key) || !j[key].is_number_integer()) return false;
        const auto v = j[key].get<long long>();
        if (v < low || v > kLargestSide * 4) return false;
        out = static_cast<int>(v);
        return true;
    };
    const bool ok = j.is_object() && whole("x", -kLargestSide * 4, place.rect.x) &&
                    whole("y", -kLargestSide * 4, place.rect.y) && whole("width", 1, place.rect.w) &&
                    whole("height", 1, place.rect.h) && place.rect.w <= kLargestSide &&
                    place.rect.h <= kLargestSide && j.contains("fullscreen") && j["fullscreen"].is_boolean();
    if (!ok) {
        std::string keptAs, moveError;
        const bool kept = DamagedFile::MoveAside(file, keptAs, moveError);
        Log::Line(file + " is damaged, the window opens at its default place" +
                  (kept ? " (kept as " + keptAs + ")" : " (" + moveError + ")"));
        return std::nullopt;
    }
    place.fullscreen = j["fullscreen"].get<bool>();
    return place;
}

bool WindowMemory::Save(const std::string& file, const WindowPlace& place, std::string& error) {
    const nlohmann::json j = {{"x", place.rect.x},       {"y", place.rect.y},
                              {"width", place.rect.w},   {"height", place.rect.h},
                              {"fullscreen", place.fullscreen}};
    return AtomicFile::Write(file, j.dump(1) + "\n", error);
}

WindowPlace WindowMemory::ClampToDisplays(WindowPlace place, const std::vector<ScreenRect>& displays) {
    if (displays.empty()) return place;
    const ScreenRect* best = &displays.front();
    long bestOverlap = 0;
    for (const ScreenRect& d : displays) {
        const long o = Overlap(place.rect, d);
        if (o > bestOverlap) {
            bestOverlap = o;
            best = &d;
        }
    }
    ScreenRect& r = place.rect;
    // Shrinking comes first: it keeps the upper bound of the clamps below from falling under the
    // lower one, which std::clamp does not allow.
    r.w = std::min(r.w, best->w);
    r.h = std::min(r.h, best->h);
    if (bestOverlap == 0) {
        // Off every display: centred on the first.
        r.x = best->x + (best->w - r.w) / 2;
        r.y = best->y + (best->h - r.h) / 2;
    } else {
        // On a display 1920 wide at x 0, a window 1280 wide at x 1800 moves to 640, where its
        // right edge meets the display's.
        r.x = std::clamp(r.x, best->x, best->x + best->w - r.w);
        r.y = std::clamp(r.y, best->y, best->y + best->h - r.h);
    }
    return place;
}

}  // namespace fb
