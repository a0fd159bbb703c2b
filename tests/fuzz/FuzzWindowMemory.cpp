// The window's memory: any bytes as window.json through WindowMemory::Load. A place that loads
// is within its bounds, clamps onto a display, and saves to a file that loads the same; anything
// else is set aside, never lost. A crash, a hang or an overflow is not fine.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/base/Log.h"
#include "platform/render/WindowMemory.h"

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        std::string f = std::filesystem::temp_directory_path() / ("fuzz-window-" + std::to_string(::getpid()));
        fb::Log::SetQuiet(true);
        return f;
    }();
    return folder;
}

bool On(const fb::ScreenRect& r, const fb::ScreenRect& d) {
    return r.x >= d.x && r.y >= d.y && r.x + r.w <= d.x + d.w && r.y + r.h <= d.y + d.h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
    const std::string file = fb::WindowMemory::FileIn(Folder());
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const auto place = fb::WindowMemory::Load(file);
    if (!place) {
        if (!std::filesystem::exists(file + ".corrupt")) __builtin_trap();  // damaged goes aside, kept
        return 0;
    }
    const fb::ScreenRect& r = place->rect;
    if (r.w < 1 || r.h < 1 || r.w > 16384 || r.h > 16384) __builtin_trap();
    const std::vector<fb::ScreenRect> displays = {{0, 0, 1920, 1080}, {1920, -200, 1280, 1024}};
    const fb::WindowPlace clamped = fb::WindowMemory::ClampToDisplays(*place, displays);
    if (!On(clamped.rect, displays[0]) && !On(clamped.rect, displays[1])) __builtin_trap();
    std::string error;
    if (!fb::WindowMemory::Save(file, *place, error)) __builtin_trap();
    const auto again = fb::WindowMemory::Load(file);
    if (!again || again->rect.x != r.x || again->rect.y != r.y || again->rect.w != r.w || again->rect.h != r.h ||
        again->fullscreen != place->fullscreen) {
        __builtin_trap();
    }
    return 0;
}
