#pragma once
// Keys taken once a frame (Escape, Return, the letters of the game's shortcuts). Several
// components may answer the same key (a dialog and the menu under it); the first to take a key
// in a frame has it, the others see nothing, so the order in which they update does not matter.

#include <string_view>

namespace fb {
class Engine;
}

namespace game {

// True once per frame for a key that went down in this frame: for the first caller only.
bool TakeKey(fb::Engine& engine, std::string_view key);
// Whether the key went down in this frame and nobody has taken it yet.
bool KeyWaiting(fb::Engine& engine, std::string_view key);

}  // namespace game
