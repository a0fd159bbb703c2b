#pragma once
// The content checker's rules on one scene loaded into an engine: it loads, a level has what play
// needs (its manager's templates, spawn spot, edges, portal) and its pieces stand where they can
// (the spawn spot over ground, terrain the camera can show, nothing starting inside terrain).
// Each problem is a line "LABEL: OBJECT: what is wrong" and, apart, the object and what.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Math.h"

namespace fb {
class Engine;
class GameObject;
class PhysicsWorld;
}  // namespace fb

namespace contentcheck {

struct Problem {
    std::string object;  // the object's path in the scene; "" for the scene as a whole
    std::string what;
};

class SceneCheck {
public:
    SceneCheck(const std::string& label, std::vector<std::string>& problems);

    void Refuse(const std::string& object, const std::string& what);
    // Loads `file` (a scene named `sceneName`) into `engine` and checks it; true for a numbered
    // level that passes, to be searched for dead ends.
    bool Run(fb::Engine& engine, const std::string& file, const std::string& sceneName);
    const std::vector<Problem>& Found() const { return found_; }

private:
    void CheckGeometry(fb::Engine& engine, fb::GameObject& spawn, fb::GameObject& topLeft, fb::GameObject& bottomRight,
                       bool arena);
    // Solid terrain shapes contain the point, or an odd number of ground lines lies above it.
    static bool InsideTerrain(fb::PhysicsWorld& world, fb::Vec2 p, uint32_t terrain);

    std::string label_;
    std::vector<std::string>& problems_;
    std::vector<Problem> found_;
};

}  // namespace contentcheck
