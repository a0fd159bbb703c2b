#pragma once
// A fixture that runs the engine with physics, gestures and the null audio backend on
// a throwaway content folder holding a small test ball, and records the ball's events.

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
class AudioSource;
class Camera;
class PhysicsWorld;
class RigidBody2D;
}  // namespace fb

namespace balltest {

using nlohmann::json;
using State = game::Ball::BallStateTypes;

using fbtest::FieldOf;

struct Options {
    json gravity = {0, 0};
    float linearDrag = 0;
    float mass = 1;
    float dotAlpha = 1;
    bool withTerrainLayer = true;
    json ballFields = json::object();  // more fields of the Ball component
    bool withBand = false;             // an AimBand "Trajectory/PullBand" with its Edge, Core and Knob
};

// A box collider on its own static body, with more components.
json Box(const std::string& name, fb::Vec2 at, fb::Vec2 size, const std::string& layer,
         json components = json::array(), bool trigger = false);

class BallTest : public fbtest::EngineFixture {
protected:
    void SetUp() override;

    // Writes the content and starts an engine on a scene of the camera, the touch layer,
    // the effects player, the ball "Ball" (from the template "TestBall") at `ballAt`, and
    // `objects`. One frame has run when it returns (the ball has started).
    fb::Engine& Start(const json& objects, fb::Vec2 ballAt = {0, 0}, const Options& options = {});
    // Writes a template into the content folder (before Start). A "TestBall" written
    // here replaces the standard test ball for the rest of the test.
    void WriteTemplate(const std::string& name, const json& root);

    void Frames(int n, double seconds = 1.0 / 60.0);
    void Steps(int n);  // frames of exactly one physics step each

    game::Ball& TheBall();
    fb::RigidBody2D& Body();
    fb::AudioSource& LocalSource();
    fb::Camera& MainCamera();
    fb::PhysicsWorld& Physics();
    fb::Vec2 BallOnScreen();
    // Present and not waiting to be destroyed.
    bool Exists(const std::string& name) const;

    // Pointer 0 through the gesture system, one frame per call.
    void Down(fb::Vec2 screen);
    void Move(fb::Vec2 screen);
    void Up();

    // What the ball raised, in order: "fired", "damaged", "portal", "kill".
    std::vector<std::string> TakeEvents();
    // One-shots and plays of the null backend since the last call, as "oneshot CLIP SOURCE".
    std::vector<std::string> TakeSounds();

    std::vector<std::string> events;
    size_t soundsTaken = 0;
    bool customBall = false;
};

}  // namespace balltest
