#pragma once
// Registers the test-scene components of game/labs.

namespace game {
void RegisterLabTypes();
}
