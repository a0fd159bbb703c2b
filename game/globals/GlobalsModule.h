#pragma once
// Registers the component types of game/globals.

namespace game {
void RegisterGlobalsTypes();
}
