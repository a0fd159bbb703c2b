/*
 * Builds the engine, the scene objects and the call-in record that the physics tests share. Start
 * writes the project JSON to disk and makes a new engine from it; the object builders and Steps
 * work on that engine, so Start has to come first. Recorders on different objects append to one
 * static list, which keeps their lines in call order until TakeLines empties it.
 */
#include "tests/unit/physics/PhysicsTestSupport.h"

#include <cstdio>

#include "platform/base/Log.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/EdgeCollider2D.h"
#include "platform/physics/PhysicsModule.h"
#include "platform/data/JsonSceneLoader.h"

namespace fbtest {

const fb::TypeInfo& CallInLog::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<CallInLog>("CallInLog");
    return type;
}

std::vector<std::string>& CallInLog::Lines() {
    static std::vector<std::string> lines;
    return lines;
}

void CallInLog::OnContactBegin(const fb::Contact2D& contact) {
    // Stored before Note runs, so a react callback already finds this contact at the back of
    // contacts.
    contacts.push_back(contact);
    Note("ContactBegin", *contact.other);
}

void CallInLog::Note(const std::string& kind, fb::Collider2D& other) {
    Lines().push_back(Object().Name() + ":" + kind + ":" + other.Object().Name() + "@" +
                      std::to_string(Time().stepCount));
    if (react) react(*this, kind, other);
}

std::string PhysicsTest::DefaultProject() {
    // Touch is paired with each of the five layers, itself included; a layer added here needs such
    // a pair too if Touch is to keep ignoring everything.
    return R"({"layers": ["Default", "TerrainLayer", "Ball", "Touch", "Ghost"],
               "ignoreCollisions": [["Touch", "Default"], ["Touch", "TerrainLayer"], ["Touch", "Ball"],
                                    ["Touch", "Touch"], ["Touch", "Ghost"], ["Ghost", "TerrainLayer"]]})";
}

void PhysicsTest::SetUp() {
    EngineFixture::SetUp();
    fb::RegisterPhysicsTypes();
    fb::TypeRegistry::Global().Add<CallInLog>();
    // The list is static and outlives a test, so lines left by an earlier one would show up in
    // this one.
    CallInLog::Lines().clear();
}

fb::Engine& PhysicsTest::Start(const std::string& projectJson, uint64_t seed) {
    // The old engine goes before its project file is rewritten. Recorded lines are not cleared
    // here: a second Start in one test keeps those not yet taken.
    engine.reset();
    dir.Write("content/project.json", projectJson);
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = dir / "content";
    config.dataDir = dir / "data";
    config.seed = seed;
    engine = std::make_unique<fb::Engine>(config);
    physics = &fb::InstallPhysics(*engine);
    return *engine;
}

fb::GameObject* PhysicsTest::Ball(const std::string& name, fb::Vec2 at, float radius,
                                  fb::RigidBody2D::BodyType type, const std::string& layer) {
    fb::GameObject* o = engine->CreateObject(name);
    o->SetLayer(engine->LayerIndex(layer));
    o->SetPosition({at.x, at.y, 0});
    auto* body = o->AddComponent<fb::RigidBody2D>();
    body->bodyType = type;
    o->AddComponent<fb::CircleCollider2D>()->radius = radius;
    return o;
}

fb::GameObject* PhysicsTest::Ground(float y, float x0, float x1, int segments) {
    fb::GameObject* o = engine->CreateObject("Ground");
    o->SetLayer(engine->LayerIndex("TerrainLayer"));
    o->SetPosition({0, y, 0});
    auto* edge = o->AddComponent<fb::EdgeCollider2D>();
    edge->points.Edit().clear();
    // Evenly spaced: -50 to 50 in 4 segments gives -50, -25, 0, 25, 50. Needs segments of at least
    // 1, since 0 would compute 0/0.
    for (int i = 0; i <= segments; ++i) edge->points.Edit().push_back({x0 + (x1 - x0) * i / segments, 0});
    return o;
}

fb::GameObject* PhysicsTest::Zone(const std::string& name, fb::Vec2 center, fb::Vec2 size) {
    fb::GameObject* o = engine->CreateObject(name);
    o->SetPosition({center.x, center.y, 0});
    auto* box = o->AddComponent<fb::BoxCollider2D>();
    box->size = size;
    box->isTrigger = true;
    return o;
}

CallInLog* PhysicsTest::Log(fb::GameObject* object) { return object->AddComponent<CallInLog>(); }

void PhysicsTest::Steps(int n) {
    for (int i = 0; i < n; ++i) engine->Frame(engine->Time().fixedDeltaTime);
}

std::vector<std::string> PhysicsTest::TakeLines() {
    std::vector<std::string> out;
    // Swapping with an empty vector also clears the shared list, so the next call returns only
    // newer lines.
    out.swap(CallInLog::Lines());
    return out;
}

}  // namespace fbtest
