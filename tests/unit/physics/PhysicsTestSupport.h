#pragma once
// A fixture that runs an engine with physics on a throwaway content folder, builds
// bodies in code and steps exactly one physics step per frame.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/ContactListener.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody2D.h"
#include "tests/support/EngineFixture.h"

namespace fbtest {

// Writes every contact and trigger call-in as "Object:Kind:Other@step".
class CallInLog : public fb::Component, public fb::ContactListener {
public:
    static const fb::TypeInfo& StaticType();
    static std::vector<std::string>& Lines();

    // Runs after the line is written (tests act inside call-ins with it).
    std::function<void(CallInLog& self, const std::string& kind, fb::Collider2D& other)> react;
    std::vector<fb::Contact2D> contacts;

protected:
    void OnContactBegin(const fb::Contact2D& contact) override;
    void OnTriggerBegin(fb::Collider2D& other) override { Note("TriggerBegin", other); }
    void OnTriggerStay(fb::Collider2D& other) override { Note("TriggerStay", other); }
    void OnTriggerEnd(fb::Collider2D& other) override { Note("TriggerEnd", other); }

private:
    void Note(const std::string& kind, fb::Collider2D& other);
};

class PhysicsTest : public EngineFixture {
protected:
    // Layers: Default, TerrainLayer, Ball, Touch (Touch collides with nothing) and
    // Ghost (ignores TerrainLayer).
    static std::string DefaultProject();

    void SetUp() override;

    fb::Engine& Start(const std::string& projectJson = DefaultProject(), uint64_t seed = 1);
    // A circle body; `layer` by name.
    fb::GameObject* Ball(const std::string& name, fb::Vec2 at, float radius = 0.5f,
                         fb::RigidBody2D::BodyType type = fb::RigidBody2D::BodyType::Dynamic,
                         const std::string& layer = "Ball");
    // A flat two-sided line from x0 to x1 at height y on TerrainLayer, `segments` long.
    fb::GameObject* Ground(float y = 0, float x0 = -50, float x1 = 50, int segments = 1);
    // A static box trigger.
    fb::GameObject* Zone(const std::string& name, fb::Vec2 center, fb::Vec2 size);
    CallInLog* Log(fb::GameObject* object);
    void Steps(int n);
    std::vector<std::string> TakeLines();

    fb::PhysicsWorld* physics = nullptr;
};

}  // namespace fbtest
