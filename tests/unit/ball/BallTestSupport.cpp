/*
 * Builds a small game on disk and plays it in a real engine, so the ball tests run through actual
 * loading, physics, input and audio calls. Start writes the project, sounds, templates and scene
 * as JSON, loads them and subscribes to the ball's events. Time then moves only when a test runs
 * frames, after which it drains the recorded events and sounds. Those records belong to the
 * fixture and outlast an engine, so a test that starts several drains them between runs. A test's
 * own ball template has to be written before Start.
 */
#include "tests/unit/ball/BallTestSupport.h"

#include "game/globals/GameGlobals.h"
#include "game/main/GameModules.h"
#include "platform/audio/AudioModule.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/camera/Camera.h"
#include "platform/base/Log.h"
#include "platform/gestures/GesturesModule.h"
#include "platform/physics/PhysicsModule.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody2D.h"
#include "platform/data/JsonSceneLoader.h"

namespace balltest {
namespace {

json Tone() {
    return {{"layers", json::array({{{"wave", "sine"}, {"frequency", 440}, {"attack", 0.005}, {"release", 0.01},
                                     {"length", 0.05}}})}};
}
// With no attack or release the wave keeps its level to both ends, and 220 Hz for 0.5 s is 110
// whole cycles, so the end meets the start without a jump.
json Loop() {
    return {{"loop", true},
            {"length", 0.5},
            {"layers", json::array({{{"wave", "sine"}, {"frequency", 220}, {"attack", 0}, {"release", 0},
                                     {"length", 0.5}}})}};
}

json Sprite(const char* shape = "Circle") { return {{"type", "SpriteRenderer"}, {"shape", shape}}; }

}  // namespace

// The game's types are registered before any test calls Start, because the scene names its
// components by type. ShowHand is global and outlives a test, so it is set again for each one.
void BallTest::SetUp() {
    fbtest::EngineFixture::SetUp();
    game::RegisterGameTypes();
    game::GameGlobals::PlayerData.ShowHand = true;
}

void BallTest::WriteTemplate(const std::string& name, const json& root) {
    // Only this name is remembered. Start writes its other templates, such as TestDot, regardless,
    // so a version written here earlier would be replaced.
    if (name == "TestBall") customBall = true;
    dir.Write("content/templates/" + name + ".json", root.dump(2));
}

// Puts the collider first and appends the caller's components in their given order; an empty list
// leaves a bare collider.
json Box(const std::string& name, fb::Vec2 at, fb::Vec2 size, const std::string& layer, json components,
         bool trigger) {
    json all = json::array({{{"type", "BoxCollider2D"}, {"size", {size.x, size.y}}, {"isTrigger", trigger}}});
    for (auto& c : components) all.push_back(c);
    return {{"name", name}, {"position", {at.x, at.y, 0}}, {"layer", layer}, {"components", all}};
}

fb::Engine& BallTest::Start(const json& objects, fb::Vec2 ballAt, const Options& options) {
    json layers = {"Default", "Ball", "Touch", "Objects", "Triggers"};
    // Can be left out to run the ball in a project that doesn't define this layer. It must be
    // added before the loop below, which pairs Touch with each layer in the list.
    if (options.withTerrainLayer) layers.push_back("TerrainLayer");
    json ignore = json::array();
    // Touch is paired with every layer, itself included. The touch circle has a radius of 1.5 and
    // would otherwise reach a hazard whose near face is 1.0 away, long before the ball does.
    for (const auto& l : layers) ignore.push_back({"Touch", l});
    json project = {{"firstScene", "Lab"},       {"fixedStep", 0.02},
                    {"gravity", options.gravity}, {"layers", layers},
                    {"ignoreCollisions", ignore}, {"raycastsHitTriggers", false}};
    dir.Write("content/project.json", project.dump(2));
    for (const char* clip : {"Shoot", "FireShoot", "Bounce", "Explode", "Break"}) {
        dir.Write(std::string("content/sounds/") + clip + ".json", Tone().dump());
    }
    for (const char* clip : {"FireLoop", "ElectricLoop"}) {
        dir.Write(std::string("content/sounds/") + clip + ".json", Loop().dump());
    }
    WriteTemplate("TestDot", {{"name", "Dot"},
                              {"components", json::array({{{"type", "SpriteRenderer"},
                                                           {"shape", "Circle"},
                                                           {"size", {0.2, 0.2}},
                                                           {"color", {1, 1, 1, options.dotAlpha}},
                                                           {"outlineWidth", 0.02},
                                                           {"outlineColor", {0, 0, 0, 1}}}})}});
    WriteTemplate("TestBoom", {{"name", "Boom"}, {"components", json::array({Sprite()})}});
    WriteTemplate("TestDebris", {{"name", "Debris"}, {"components", json::array({Sprite("Box")})}});
    json trajectory = {{"name", "Trajectory"}};
    if (options.withBand) {
        const auto line = [](const char* name) {
            return json{{"name", name}, {"components", json::array({{{"type", "LineRenderer"}}})}};
        };
        trajectory["children"] = json::array(
            {{{"name", "PullBand"},
              {"components", json::array({{{"type", "AimBand"}}})},
              {"children", json::array({line("Edge"), line("Core"),
                                        {{"name", "Knob"}, {"components", json::array({Sprite()})}}})}}});
    }
    // References come in three forms: "object" names an object in the ball's hierarchy, "template"
    // a file under templates and "clip" a file under sounds. The names have to match those written
    // in this method.
    json ballComponent = {{"type", "Ball"},
                          {"TrajectoryContainer", {{"object", "Trajectory"}}},
                          {"TrajectoryPoint", {{"template", "TestDot"}}},
                          {"BallExplosion", {{"template", "TestBoom"}}},
                          {"HandObject", {{"object", "Hand"}}},
                          {"ShootSound", {{"clip", "Shoot"}}},
                          {"BounceSound", {{"clip", "Bounce"}}},
                          {"ExplodeSound", {{"clip", "Explode"}}},
                          {"ElectricSound", {{"clip", "ElectricLoop"}}},
                          {"FireShootSound", {{"clip", "FireShoot"}}},
                          {"FireSound", {{"clip", "FireLoop"}}}};
    // Applied after the defaults, so a test's value replaces the one under the same key and new
    // keys are added.
    ballComponent.update(options.ballFields);
    // Without friction, bounciness or angular drag, a spin set by a test is still there when the
    // ball reaches a wall. The three state children and the hand begin inactive.
    json ball = {
        {"name", "Ball"},
        {"layer", "Ball"},
        {"components",
         json::array({{{"type", "RigidBody2D"},
                       {"mass", options.mass},
                       {"gravityScale", 1},
                       {"linearDrag", options.linearDrag},
                       {"angularDrag", 0},
                       {"bullet", true}},
                      {{"type", "CircleCollider2D"}, {"radius", 0.5}, {"friction", 0}, {"bounciness", 0}},
                      {{"type", "AudioSource"}},
                      Sprite(),
                      ballComponent})},
        {"children",
         json::array({{{"name", "Fireball"}, {"active", false}, {"components", json::array({Sprite()})}},
                      {{"name", "Spikeball"}, {"active", false}, {"components", json::array({Sprite()})}},
                      {{"name", "Electricball"}, {"active", false}, {"components", json::array({Sprite()})}},
                      {{"name", "TouchController"},
                       {"layer", "Touch"},
                       {"components", json::array({{{"type", "CircleCollider2D"}, {"radius", 1.5}, {"isTrigger", true}},
                                                   {{"type", "PanGesture"}}})}},
                      trajectory,
                      {{"name", "Hand"}, {"active", false}, {"components", json::array({Sprite("Box")})}}})}};
    // Leaves a ball template written by the test in place instead of overwriting it.
    if (!customBall) dir.Write("content/templates/TestBall.json", ball.dump(2));

    json scene = json::array({{{"name", "Main Camera"},
                               {"position", {0, 0, -10}},
                               {"components", json::array({{{"type", "Camera"}, {"size", 5}}})}},
                              {{"name", "Touch"}, {"components", json::array({{{"type", "TouchLayer"}}})}},
                              {{"name", "GlobalSound"},
                               {"components", json::array({{{"type", "GlobalSound"}}, {{"type", "AudioSource"}}})}},
                              {{"template", "TestBall"}, {"name", "Ball"}, {"position", {ballAt.x, ballAt.y, 0}}}});
    // The test's objects follow the fixed ones, so the camera, sound object and ball come first in
    // the scene.
    for (const auto& o : objects) scene.push_back(o);
    dir.Write("content/scenes/Lab.json", json{{"objects", scene}}.dump(2));

    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = dir / "content";
    config.dataDir = dir / "data";
    engine = std::make_unique<fb::Engine>(config);
    // The modules go in before the scene loads, since its objects use bodies, gestures and audio
    // sources.
    fb::InstallPhysics(*engine);
    fb::InstallGestures(*engine);
    fb::InstallAudio(*engine, fb::AudioBackendKind::Null);
    // ADD_FAILURE records the failure without leaving the function, which a fatal assertion
    // couldn't do here because Start returns a value. The early return keeps the code below from
    // asking for a ball that was never loaded.
    if (!engine->LoadSceneNow("Lab")) {
        ADD_FAILURE() << "scene refused: " << ::testing::PrintToString(fb::Log::TakeCaptured());
        return *engine;
    }
    game::Ball& b = TheBall();
    // The four handlers share one list, so its order is the order in which the events were raised,
    // across all kinds.
    b.BallFired.Add([this](game::Ball&, const fb::EventArgs&) { events.push_back("fired"); });
    b.BallDamaged.Add([this](game::Ball&, const fb::EventArgs&) { events.push_back("damaged"); });
    b.BallInPortal.Add([this](game::Ball&, const fb::EventArgs&) { events.push_back("portal"); });
    b.BallMonsterKill.Add([this](game::Ball&, const fb::EventArgs&) { events.push_back("kill"); });
    // A frame of zero length runs the scene once without advancing time. The handlers are already
    // attached, so an event raised in it is recorded too.
    engine->Frame(0);
    return *engine;
}

void BallTest::Frames(int n, double seconds) {
    for (int i = 0; i < n; ++i) engine->Frame(seconds);
}

// The frame length equals the project's fixedStep, so each frame carries one physics step:
// Steps(25) is 0.5 s.
void BallTest::Steps(int n) { Frames(n, 0.02); }

// Tests also call this while the ball is hidden, in order to show it again, so the search must not
// stop at active objects.
game::Ball& BallTest::TheBall() { return *engine->FindComponent<game::Ball>(true); }
fb::RigidBody2D& BallTest::Body() { return *TheBall().GetComponent<fb::RigidBody2D>(); }
fb::AudioSource& BallTest::LocalSource() { return *TheBall().GetComponent<fb::AudioSource>(); }
fb::Camera& BallTest::MainCamera() { return *fb::Camera::Main(*engine); }
fb::PhysicsWorld& BallTest::Physics() { return *fb::PhysicsWorld::Of(*engine); }
fb::Vec2 BallTest::BallOnScreen() { return MainCamera().WorldToScreen(TheBall().Object().Position()); }

// An object marked as destroyed counts as gone even if it can still be found by name, which lets
// event handlers ask in the middle of a step.
bool BallTest::Exists(const std::string& name) const {
    fb::GameObject* o = engine->FindAny(name);
    return o && !o->IsDestroyed();
}

// Input is only queued, so a frame follows to have it handled before returning. That frame lasts
// 1/60 s, less than a 0.02 s step, so it may pass without any physics. Move and Up work the same
// way, all with pointer 0.
void BallTest::Down(fb::Vec2 screen) {
    engine->Input().QueueDown(0, screen);
    engine->Frame(1.0 / 60.0);
}
void BallTest::Move(fb::Vec2 screen) {
    engine->Input().QueueMove(0, screen);
    engine->Frame(1.0 / 60.0);
}
void BallTest::Up() {
    engine->Input().QueueUp(0);
    engine->Frame(1.0 / 60.0);
}

std::vector<std::string> BallTest::TakeEvents() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
}

// Returns what was recorded since the last call, as event, clip and source: "oneshot Bounce
// GlobalSound". Start leaves the index alone, so after a restart the first call may find it beyond
// the end of a shorter log; it then returns nothing and moves the index back to that log's size.
std::vector<std::string> BallTest::TakeSounds() {
    const auto& records = engine->GetSystem<fb::AudioSystem>()->Recorder()->Records();
    std::vector<std::string> out;
    for (size_t i = soundsTaken; i < records.size(); ++i) {
        const fb::AudioRecord& r = records[i];
        // Other kinds of record are left out of the result, but the index still moves past them.
        if (r.event == fb::AudioEvent::OneShot || r.event == fb::AudioEvent::Play) {
            out.push_back(std::string(fb::AudioEventName(r.event)) + " " + r.clip + " " + r.source);
        }
    }
    soundsTaken = records.size();
    return out;
}

}  // namespace balltest
