#pragma once
// A fixture that runs the engine with physics, animation and the null audio backend on
// the game's own content (so the level-object templates are the real ones), with a
// small test ball and the effects player, and records the ball's events and the sounds.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/ball/Ball.h"
#include "platform/core/Engine.h"
#include "tests/support/FieldAccess.h"
#include "tests/support/EngineFixture.h"

namespace fb {
class RigidBody2D;
}

namespace objtest {

using nlohmann::json;
using State = game::Ball::BallStateTypes;

using fbtest::FieldOf;

// An instance of a content template at a position, with more keys.
json At(const std::string& templ, const std::string& name, fb::Vec2 at, json extra = json::object());
// A plain object at a position, with components and children.
json Plain(const std::string& name, fb::Vec2 at, json components = json::array(), json children = json::array());
// A box collider on its own static body.
json Block(const std::string& name, fb::Vec2 at, fb::Vec2 size, const std::string& layer = "Objects",
           bool trigger = false, json components = json::array());
// Flat terrain from x0 to x1 at height y.
json Ground(float x0, float x1, float y);

struct Options {
    fb::Vec2 gravity{0, 0};
    fb::Vec2 ballAt{0, 0};
    bool withBall = true;
    bool withEffectsPlayer = true;  // the GlobalSound object with the shared source
    json ballChildren = json::array();  // more objects under the test ball
    uint64_t seed = 1;                  // the engine's random source
};

class ObjectsTest : public fbtest::EngineFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A scene of the effects player, the test ball "Ball" and `objects`, loaded on the
    // game's content. No frame has run yet.
    fb::Engine& Load(const json& objects, const Options& options = {});
    // Load, then one frame of no time: every object created and started, no step run.
    fb::Engine& Start(const json& objects, const Options& options = {});

    void Frames(int n, double seconds = 1.0 / 60.0);
    void Steps(int n);  // frames of exactly one physics step each

    game::Ball& TheBall();
    fb::RigidBody2D& Body();
    fb::GameObject& Get(const std::string& path);  // fails the test when absent
    // Present and not waiting to be destroyed.
    bool Exists(const std::string& path) const;
    template <class T>
    T& Comp(const std::string& path) {
        T* c = Get(path).GetComponent<T>();
        if (!c) throw std::runtime_error(path + " has no such component");
        return *c;
    }

    // What the ball raised since the last call, in order: "fired", "damaged", "portal", "kill".
    std::vector<std::string> TakeEvents();
    // One-shots played since the last call, as "CLIP".
    std::vector<std::string> TakeSounds();
    // Root objects whose name starts with `prefix` (effects created at run time).
    int CountRoots(const std::string& prefix) const;

    std::vector<std::string> events;
    size_t soundsTaken = 0;
};

}  // namespace objtest
