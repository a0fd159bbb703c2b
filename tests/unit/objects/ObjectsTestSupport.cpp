/*
 * Builds small scenes as JSON, runs them on a fresh engine and reads back what happened. The free
 * functions describe objects; Load writes them to a scene file and loads it, Start adds the first
 * frame, and Frames or Steps move time on. TakeEvents and TakeSounds then hand over what has
 * gathered since they were last called. Each Load replaces the engine, so references from TheBall,
 * Body, Get or Comp end with the next Load or Start.
 */
#include "tests/unit/objects/ObjectsTestSupport.h"

#include "game/globals/GameGlobals.h"
#include "game/main/GameModules.h"
#include "platform/audio/AudioModule.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/base/Log.h"
#include "platform/gestures/GesturesModule.h"
#include "platform/physics/PhysicsModule.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody2D.h"
#include "platform/data/JsonSceneLoader.h"

namespace objtest {
namespace {

json Sprite(const char* shape) { return {{"type", "SpriteRenderer"}, {"shape", shape}}; }

// With no drag, no bounce and a mass of 1, a ball without gravity keeps the speed a test gives it
// until it touches something, so distances can be worked out as speed times time. `more` holds
// further child objects.
json TestBall(fb::Vec2 at, const json& more) {
    // The three state effects start hidden and carry only a sprite.
    auto effect = [](const char* name) {
        return json{{"name", name}, {"active", false}, {"components", json::array({Sprite("Circle")})}};
    };
    return {{"name", "Ball"},
            {"layer", "Ball"},
            {"position", {at.x, at.y, 0}},
            {"components",
             json::array({{{"type", "RigidBody2D"},
                           {"mass", 1},
                           {"linearDrag", 0},
                           {"angularDrag", 0},
                           {"bullet", true}},
                          {{"type", "CircleCollider2D"}, {"radius", 0.5}, {"friction", 0.6}, {"bounciness", 0}},
                          {{"type", "AudioSource"}},
                          Sprite("Circle"),
                          {{"type", "Ball"},
                           {"BallExplosion", {{"template", "BallExplosion"}}},
                           {"BounceSound", {{"clip", "Bounce"}}},
                           {"ExplodeSound", {{"clip", "Failure"}}},
                           {"ElectricSound", {{"clip", "ElectricLoop"}}},
                           {"FireSound", {{"clip", "FireLoop"}}}}})},
            {"children", [&] {
                 // The ball's own effects come first and the test's additional children after
                 // them.
                 json children = json::array({effect("Fireball"), effect("Spikeball"), effect("Electricball")});
                 for (const auto& c : more) children.push_back(c);
                 return children;
             }()}};
}

}  // namespace

json At(const std::string& templ, const std::string& name, fb::Vec2 at, json extra) {
    json o = {{"template", templ}, {"name", name}, {"position", {at.x, at.y, 0}}};
    // Written over the defaults, so `extra` can also replace the template, name or position.
    for (auto& [k, v] : extra.items()) o[k] = v;
    return o;
}

json Plain(const std::string& name, fb::Vec2 at, json components, json children) {
    return {{"name", name}, {"position", {at.x, at.y, 0}}, {"components", components}, {"children", children}};
}

json Block(const std::string& name, fb::Vec2 at, fb::Vec2 size, const std::string& layer, bool trigger,
           json components) {
    // The box is always the first component, and those passed in follow it, so a second collider
    // given there adds to the box instead of replacing it.
    json all = json::array({{{"type", "BoxCollider2D"}, {"size", {size.x, size.y}}, {"isTrigger", trigger}}});
    for (auto& c : components) all.push_back(c);
    return {{"name", name}, {"position", {at.x, at.y, 0}}, {"layer", layer}, {"components", all}};
}

// The object has no position of its own, so the two points are given directly in world
// coordinates.
json Ground(float x0, float x1, float y) {
    return {{"name", "Ground"},
            {"layer", "TerrainLayer"},
            {"components", json::array({{{"type", "EdgeCollider2D"}, {"points", {{x0, y}, {x1, y}}}}})}};
}

// The volume is global and outlives a test, so it is set to full here and again in TearDown. A
// test that changes it has to do so before Start if the value is read when objects start.
void ObjectsTest::SetUp() {
    fbtest::EngineFixture::SetUp();
    game::RegisterGameTypes();
    game::GameGlobals::GameSettings.SFXVolume = 100;
}

void ObjectsTest::TearDown() {
    fbtest::EngineFixture::TearDown();
    game::GameGlobals::GameSettings.SFXVolume = 100;
    EXPECT_THAT(logged, ::testing::IsEmpty()) << "nothing should be logged";
}

fb::Engine& ObjectsTest::Load(const json& objects, const Options& options) {
    // The old engine goes first, so anything its ball raises on the way out is cleared with the
    // other events. The sound count returns to 0 because the new engine has its own recorder.
    engine.reset();
    events.clear();
    soundsTaken = 0;
    json scene = json::array();
    if (options.withEffectsPlayer) {
        scene.push_back({{"name", "GlobalSound"},
                         {"components", json::array({{{"type", "GlobalSound"}}, {{"type", "AudioSource"}}})}});
    }
    // The effects player and the ball are placed before the test's objects in the scene.
    if (options.withBall) scene.push_back(TestBall(options.ballAt, options.ballChildren));
    for (const auto& o : objects) scene.push_back(o);
    const std::string file = dir.Write("Lab.json", json{{"objects", scene}}.dump(1));

    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = FB_CONTENT_DIR;
    config.dataDir = dir / "data";
    config.seed = options.seed;
    engine = std::make_unique<fb::Engine>(config);
    // Physics and audio are installed before the scene is loaded, so both are in place when its
    // objects are created.
    fb::InstallPhysics(*engine).SetGravity(options.gravity);
    fb::InstallAudio(*engine, fb::AudioBackendKind::Null);
    if (!engine->LoadSceneNow(file)) {
        // ADD_FAILURE doesn't stop the test, so the caller still gets an engine, but one without
        // the ball's handlers.
        ADD_FAILURE() << "scene refused: " << ::testing::PrintToString(fb::Log::TakeCaptured());
        return *engine;
    }
    // The handlers are attached between loading and the first frame, so events raised in that
    // frame are recorded too.
    if (options.withBall) {
        game::Ball& b = TheBall();
        b.BallFired.Add([this](game::Ball&, const fb::EventArgs&) { events.push_back("fired"); });
        b.BallDamaged.Add([this](game::Ball&, const fb::EventArgs&) { events.push_back("damaged"); });
        b.BallInPortal.Add([this](game::Ball&, const fb::EventArgs&) { events.push_back("portal"); });
        b.BallMonsterKill.Add([this](game::Ball&, const fb::EventArgs&) { events.push_back("kill"); });
    }
    return *engine;
}

fb::Engine& ObjectsTest::Start(const json& objects, const Options& options) {
    Load(objects, options);
    engine->Frame(0);
    return *engine;
}

void ObjectsTest::Frames(int n, double seconds) {
    for (int i = 0; i < n; ++i) engine->Frame(seconds);
}

// A ball at speed 6 covers 6 * 0.02 = 0.12 units in each step.
void ObjectsTest::Steps(int n) { Frames(n, 0.02); }

// The result is dereferenced unchecked, so this and Body() are only for scenes loaded with the
// ball.
game::Ball& ObjectsTest::TheBall() { return *engine->FindComponent<game::Ball>(true); }
fb::RigidBody2D& ObjectsTest::Body() { return *TheBall().GetComponent<fb::RigidBody2D>(); }

fb::GameObject& ObjectsTest::Get(const std::string& path) {
    fb::GameObject* o = engine->FindPath(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
}

bool ObjectsTest::Exists(const std::string& path) const {
    fb::GameObject* o = engine->FindPath(path);
    return o && !o->IsDestroyed();
}

std::vector<std::string> ObjectsTest::TakeEvents() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
}

std::vector<std::string> ObjectsTest::TakeSounds() {
    const auto& records = engine->GetSystem<fb::AudioSystem>()->Recorder()->Records();
    std::vector<std::string> out;
    for (size_t i = soundsTaken; i < records.size(); ++i) {
        if (records[i].event == fb::AudioEvent::OneShot) out.push_back(records[i].clip);
    }
    // Moves past every record, loops and other events included, so the next call looks only at new
    // ones.
    soundsTaken = records.size();
    return out;
}

int ObjectsTest::CountRoots(const std::string& prefix) const {
    int n = 0;
    for (fb::GameObject* o : engine->Roots()) {
        // Longer names count too, so a prefix must not also begin the name of another root in the
        // scene.
        if (!o->IsDestroyed() && o->Name().starts_with(prefix)) ++n;
    }
    return n;
}

}  // namespace objtest
