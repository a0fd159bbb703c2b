#pragma once
// The state dump: one JSON object with the scene, the clocks, the game's globals
// (through the engine's dump provider) and every object, depth-first, with every
// declared field of every component.

#include <nlohmann/json_fwd.hpp>

namespace fb {

class Engine;
class GameObject;

nlohmann::json DumpState(Engine& engine);
nlohmann::json DumpObject(Engine& engine, const GameObject& object);

}  // namespace fb
