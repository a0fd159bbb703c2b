/*
 * Keeps one process-wide list of the keys already taken in the current frame, and lets a key press
 * count only while its key is not on that list.
 */
#include "game/globals/FrameKeys.h"

#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace game {
namespace {

struct Taken {
    const fb::Engine* engine = nullptr;
    long frame = -1;
    std::vector<std::string> keys;
};

Taken& TakenKeys(fb::Engine& engine) {
    static Taken taken;
    const long frame = engine.Time().frameCount;
    // A new frame, or another engine whose frame count may match, empties the list, so no caller
    // has to reset it.
    if (taken.engine != &engine || taken.frame != frame) {
        taken.engine = &engine;
        taken.frame = frame;
        taken.keys.clear();
    }
    return taken;
}

bool IsTaken(const Taken& taken, std::string_view key) {
    for (const std::string& k : taken.keys) {
        if (k == key) return true;
    }
    return false;
}

}  // namespace

bool KeyWaiting(fb::Engine& engine, std::string_view key) {
    return engine.Input().KeyDown(key) && !IsTaken(TakenKeys(engine), key);
}

bool TakeKey(fb::Engine& engine, std::string_view key) {
    if (!KeyWaiting(engine, key)) return false;
    TakenKeys(engine).keys.emplace_back(key);
    return true;
}

}  // namespace game
