/*
 * Reads and writes the window's place as a small JSON object and fits a place to the displays at
 * hand. A load sorts the file into missing, unreadable, damaged or good, and a good one must pass
 * all range checks before its place is returned. Load and Save share a process-wide set of file
 * names: a name that Load puts there makes Save leave that file alone, so Load has to run first.
 */
#include "platform/render/WindowMemory.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/base/Log.h"
#include "platform/data/AtomicFile.h"
#include "platform/data/DamagedFile.h"
#include "platform/data/GuardedFile.h"
#include "platform/data/JsonFile.h"
#include "platform/data/LoadContext.h"

namespace fb {
namespace {

// The longest width or height accepted; x and y may reach four times this either way, so -65536 to
// 65536.
constexpr int kLargestSide = 16384;

// Files that were there at their load but could not be read: never written over.
std::set<std::string>& UnreadableFiles() {
    static std::set<std::string> files;
    return files;
}

// Both sides are tested before multiplying, as two negative gaps would give a positive area.
// Rectangles that merely touch give 0.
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
    if (file.empty()) return std::nullopt;
    // Each load judges the file afresh, so one that has become readable can be saved again.
    UnreadableFiles().erase(file);
    const FileBytes read = GuardedFile::Read(file, kMaxFileBytes);
    if (read.status == FileBytes::Status::Missing) return std::nullopt;
    if (read.status == FileBytes::Status::Unreadable) {
        // Never written over: it may be the player's, only out of reach now.
        UnreadableFiles().insert(file);
        Log::Line("cannot read " + file + " (" + read.why +
                  "); the window opens at its default place and the file is left as it is");
        return std::nullopt;
    }
    WindowPlace place;
    nlohmann::json j;
    std::string damage = read.why;
    if (read.Ok()) {
        try {
            j = ParseJsonText(read.bytes, file);
        } catch (const LoadError&) {
            damage = "not JSON";
        }
    }
    auto whole = [&](const char* key, int low, int& out) {
        if (!j.contains(key) || !j[key].is_number_integer()) return false;
        // Checked while still unsigned: 18446744073709551615 would turn into -1 as a long long and
        // pass as a valid x.
        if (j[key].is_number_unsigned() && j[key].get<unsigned long long>() > static_cast<unsigned long long>(kLargestSide) * 4) {
            return false;
        }
        const auto v = j[key].get<long long>();
        if (v < low || v > kLargestSide * 4) return false;
        out = static_cast<int>(v);
        return true;
    };
    // The object test comes before the keys are looked up. The sides get a second, tighter limit
    // here: a width of 20000 passes `whole` but is refused.
    const bool ok = damage.empty() && j.is_object() && whole("x", -kLargestSide * 4, place.rect.x) &&
                    whole("y", -kLargestSide * 4, place.rect.y) && whole("width", 1, place.rect.w) &&
                    whole("height", 1, place.rect.h) && place.rect.w <= kLargestSide &&
                    place.rect.h <= kLargestSide && j.contains("fullscreen") && j["fullscreen"].is_boolean();
    if (!ok) {
        std::string keptAs, moveError;
        const bool kept = DamagedFile::MoveAside(file, keptAs, moveError);
        // With the damaged file still in its place, a later Save would overwrite it, so its name
        // joins the set.
        if (!kept) UnreadableFiles().insert(file);
        Log::Line(file + " is damaged" + (damage.empty() ? std::string() : " (" + damage + ")") +
                  ", the window opens at its default place" +
                  (kept ? " (kept as " + keptAs + ")" : " (" + moveError + "; it is left as it is)"));
        return std::nullopt;
    }
    place.fullscreen = j["fullscreen"].get<bool>();
    return place;
}

bool WindowMemory::Save(const std::string& file, const WindowPlace& place, std::string& error) {
    if (UnreadableFiles().count(file)) return true;  // left as it is, as the load said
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
        // Strictly greater, so on equal overlaps the earlier display wins.
        if (o > bestOverlap) {
            bestOverlap = o;
            best = &d;
        }
    }
    ScreenRect& r = place.rect;
    // Shrinking comes first: std::clamp below needs its upper limit, the display's far edge less
    // the window's side, not to fall below the near edge.
    r.w = std::min(r.w, best->w);
    r.h = std::min(r.h, best->h);
    if (bestOverlap == 0) {
        // Off every display: centred on the first.
        r.x = best->x + (best->w - r.w) / 2;
        r.y = best->y + (best->h - r.h) / 2;
    } else {
        // On a 1920 wide display at 0, a 1280 wide window at x 1800 moves to 640, its right edge
        // on the display's.
        r.x = std::clamp(r.x, best->x, best->x + best->w - r.w);
        r.y = std::clamp(r.y, best->y, best->y + best->h - r.h);
    }
    return place;
}

}  // namespace fb
