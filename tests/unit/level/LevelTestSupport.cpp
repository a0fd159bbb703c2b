/*
 * Builds a small playable level on disk for each test and runs the real game code on it without
 * sound output. Start turns the scene options into a project, sounds, animations, templates and
 * the scene Lab, then creates an engine on them and runs one frame of no length. The helpers after
 * it advance time, look up live objects or raise the ball's events. A test's own templates must be
 * written before Start, and lookups need a started scene. Another Start replaces the engine, so
 * references taken earlier must not be used after it.
 */
#include "tests/unit/level/LevelTestSupport.h"

#include <filesystem>

#include "game/globals/GameGlobals.h"
#include "game/main/GameModules.h"
#include "game/scores/SocialManagerFlags.h"
#include "platform/audio/AudioModule.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/camera/Camera.h"
#include "platform/base/Log.h"
#include "platform/gestures/GesturesModule.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/PhysicsModule.h"
#include "platform/physics/RigidBody2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiText.h"
#include "platform/data/JsonSceneLoader.h"

namespace leveltest {
namespace {

// One short sine layer is enough for every clip, since the tests tell sounds apart by clip name.
json Tone() {
    return {{"layers", json::array({{{"wave", "sine"}, {"frequency", 440}, {"attack", 0.005}, {"release", 0.01},
                                     {"length", 0.05}}})}};
}

// Both anchors and the pivot share one point, so the element keeps its fixed size and sits against
// that point of its parent. With anchor (1, 0.5) and size 120 by 300 on a canvas 1280 wide, it
// covers x from 1160 to 1280.
json Rect(fb::Vec2 anchor, fb::Vec2 pos, fb::Vec2 size) {
    return {{"type", "RectTransform"}, {"anchorMin", {anchor.x, anchor.y}}, {"anchorMax", {anchor.x, anchor.y}},
            {"pivot", {anchor.x, anchor.y}}, {"anchoredPosition", {pos.x, pos.y}}, {"size", {size.x, size.y}}};
}

json Label(const std::string& name, const std::string& text = "") {
    return {{"name", name},
            {"components", json::array({Rect({0.5f, 0.5f}, {0, 0}, {200, 40}), {{"type", "UiText"}, {"text", text}}})}};
}

// The kind goes into ButtonType as text, and the name only labels the object and its caption. The
// price starts as a question mark, so a price that was filled in can be told from an untouched
// one.
json PurchaseButton(const std::string& name, const std::string& kind) {
    return {{"name", name},
            {"components", json::array({Rect({0.5f, 0.5f}, {0, 0}, {100, 60}),
                                        {{"type", "UiImage"}},
                                        {{"type", "Button"}},
                                        {{"type", "SlideMenuPanelButton"}, {"ButtonType", kind}}})},
            {"children", json::array({Label("Price", "?"), Label("Caption", name)})}};
}

json Sprite() { return {{"type", "SpriteRenderer"}, {"shape", "Circle"}}; }

// Runs at every Start. The scene and most files are written anew, while the ball, canvas and panel
// templates are kept if they exist, which lets a test supply its own.
void WriteContent(fbtest::TempDir& dir, const SceneOptions& o) {
    json layers = {"Default", "TerrainLayer", "Ball", "Touch", "Objects", "Triggers", "UI"};
    json ignore = json::array();
    // Touch is paired with every layer, itself included, so the ball's large touch area never
    // collides with anything.
    for (const auto& l : layers) ignore.push_back({"Touch", l});
    // The fixed step equals the frame length that Run uses. At the reference size of 1280 by 720,
    // one canvas unit is one pixel on a screen of that size.
    json project = {{"firstScene", "Lab"},          {"loadingScene", "LoadingScene"}, {"fixedStep", 0.02},
                    {"gravity", {0, -9.81}},        {"layers", layers},              {"ignoreCollisions", ignore},
                    {"raycastsHitTriggers", false}, {"referenceResolution", {1280, 720}}};
    dir.Write("content/project.json", project.dump(2));
    // These are the clip names that the panel, the global sound and the pick-up refer to below. A
    // new reference needs its clip added here.
    for (const char* clip : {"Success", "Failure", "Refusal", "Coin"}) {
        dir.Write(std::string("content/sounds/") + clip + ".json", Tone().dump());
    }
    // The menu starts on screen. Setting IsOnScreen to false plays Out, which moves it 100 to the
    // right in 0.2 s, and setting it back to true plays In, which can only follow Out.
    dir.Write("content/animations/TestSlide.json",
              json{{"parameters", {{"IsOnScreen", true}}},
                   {"defaultState", "On"},
                   {"states",
                    {{"On", json::object()},
                     {"Out", {{"duration", 0.2}, {"tracks", {{"position", {{0, {0, 0}}, {0.2, {100, 0}}}}}}}},
                     {"In", {{"duration", 0.2}, {"tracks", {{"position", {{0, {100, 0}}, {0.2, {0, 0}}}}}}}}}},
                   {"transitions",
                    {{{"to", "Out"}, {"when", {{"IsOnScreen", false}}}},
                     {{"from", "Out"}, {"to", "In"}, {"when", {{"IsOnScreen", true}}}}}}}
                  .dump(2));
    dir.Write("content/animations/TestHover.json",
              json{{"states",
                    {{"Idle", json::object()},
                     {"FloatAnim",
                      {{"loop", true}, {"duration", 1.0}, {"tracks", {{"position", {{0, {0, 0}}, {1.0, {0, 1}}}}}}}}}}}
                  .dump(2));
    // The event reaches a method by its name, OnAnimationFinished, on the object that plays the
    // clip, here the floating text made from TestText.
    dir.Write("content/animations/TestRise.json",
              json{{"states",
                    {{"Rise",
                      {{"duration", 0.5},
                       {"tracks", {{"position", {{0, {0, 0}}, {0.5, {0, 1}}}}}},
                       {"events", {{{"call", "OnAnimationFinished"}}}}}}}}}
                  .dump(2));

    auto tmpl = [&dir](const std::string& name, const json& root) {
        dir.Write("content/templates/" + name + ".json", root.dump(2));
    };
    tmpl("TestDot", {{"name", "Dot"}, {"components", json::array({Sprite()})}});
    tmpl("TestFlag", {{"name", "Flag"}, {"components", json::array({Sprite()})}});
    // A ball written by the test, or by an earlier Start in the same test, is left as it is.
    if (!std::filesystem::exists(dir / "content/templates/TestBall.json")) {
        // Trajectory and Hand are children that start inactive, while the dot and the flag are
        // templates to copy. The touch area is a trigger of radius 1.5 around a body of radius
        // 0.5, and TouchArea finds it by the child's name.
        tmpl("TestBall",
             {{"name", "Ball"},
              {"layer", "Ball"},
              {"components",
               json::array({{{"type", "RigidBody2D"}, {"mass", 1}, {"angularDrag", 5}, {"bullet", true}},
                            {{"type", "CircleCollider2D"}, {"radius", 0.5}, {"friction", 1}},
                            {{"type", "AudioSource"}},
                            Sprite(),
                            {{"type", "Ball"},
                             {"TrajectoryContainer", {{"object", "Trajectory"}}},
                             {"TrajectoryPoint", {{"template", "TestDot"}}},
                             {"CheckPointObject", {{"template", "TestFlag"}}},
                             {"HandObject", {{"object", "Hand"}}}}})},
              {"children",
               json::array({{{"name", "TouchController"},
                             {"layer", "Touch"},
                             {"components", json::array({{{"type", "CircleCollider2D"}, {"radius", 1.5}, {"isTrigger", true}},
                                                         {{"type", "PanGesture"}}})}},
                            {{"name", "Trajectory"}, {"active", false}},
                            {{"name", "Hand"}, {"active", false}}})}});
    }
    if (!std::filesystem::exists(dir / "content/templates/TestCanvas.json")) {
        // The element names serve as paths for Label and ActiveInCanvas, for example Holder/Back,
        // so renaming one breaks the tests that ask for it. The menu button refers to its panel by
        // object name as well.
        tmpl("TestCanvas",
             {{"name", "Canvas"},
              {"components", json::array({{{"type", "Canvas"}}})},
              {"children",
               json::array({Label("JumpsText"), Label("DistanceText"), Label("SmashText"), Label("TimeRemainingText"),
                            Label("SmashTimeRemainingText"), Label("SceneMessageText"),
                            {{"name", "Holder"},
                             {"children", json::array({{{"name", "Back"},
                                                        {"components", json::array({Rect({0, 1}, {0, 0}, {80, 40}),
                                                                                    {{"type", "Button"}},
                                                                                    {{"type", "BackButton"}}})}}})}},
                            {{"name", "SlideMenuPanel"},
                             {"components", json::array({Rect({1, 0.5f}, {0, 0}, {120, 300}),
                                                         {{"type", "Animator"}, {"controller", "TestSlide"}},
                                                         {{"type", "SlideMenuPanel"}}})},
                             {"children", json::array({PurchaseButton("Fire", "Fireball"),
                                                       PurchaseButton("Spike", "SpikeBall"),
                                                       PurchaseButton("Electric", "ElectricBall"),
                                                       PurchaseButton("Check", "CheckPoint"),
                                                       PurchaseButton("Nothing", "Undefined")})}},
                            {{"name", "SlideMenuButton"},
                             {"components", json::array({Rect({1, 1}, {0, 0}, {80, 40}),
                                                         {{"type", "UiImage"}},
                                                         {{"type", "Button"}},
                                                         {{"type", "SlideMenuButton"},
                                                          {"MenuPanel", {{"object", "SlideMenuPanel"}}}}})},
                             {"children", json::array({Label("Text", "start")})}}})}});
    }
    // The children are taken by value, so appending the caption leaves the caller's array alone.
    // The caption comes last: Life ends up with LifeCostText followed by Text.
    auto button = [](const std::string& name, json children = json::array()) {
        children.push_back(Label("Text", name));
        return json{{"name", name},
                    {"components", json::array({Rect({0.5f, 0.5f}, {0, 0}, {100, 50}), {{"type", "Button"}}})},
                    {"children", children}};
    };
    if (!std::filesystem::exists(dir / "content/templates/TestPanel.json")) {
        // The component's fields refer to the children by the same short names, Next, Again, Menu
        // and Life, that PanelButtonShown and FindChildButton take. The root must stay named Panel
        // for those lookups.
        tmpl("TestPanel",
             {{"name", "Panel"},
              {"components", json::array({Rect({0.5f, 0.5f}, {0, 0}, {500, 300}),
                                          {{"type", "EndGamePanel"},
                                           {"MainPanelText", {{"object", "Message"}}},
                                           {"ButtonNextLevel", {{"object", "Next"}}},
                                           {"ButtonPlayAgain", {{"object", "Again"}}},
                                           {"ButtonMainMenu", {{"object", "Menu"}}},
                                           {"ButtonExtraLife", {{"object", "Life"}}},
                                           {"SuccessSound", {{"clip", "Success"}}},
                                           {"FailSound", {{"clip", "Failure"}}}}})},
              {"children", json::array({Label("Message"), button("Next"), button("Again"), button("Menu"),
                                        button("Life", json::array({Label("LifeCostText", "?")}))})}});
    }
    tmpl("TestLife", {{"name", "Life"}, {"components", json::array({Rect({0, 1}, {0, 0}, {40, 30}), {{"type", "UiImage"}}})}});
    tmpl("TestText", {{"name", "FloatingText"},
                      {"components", json::array({{{"type", "TextRenderer"}},
                                                  {{"type", "Animator"}, {"controller", "TestRise"}},
                                                  {{"type", "MessageText"}}})}});
    // The pick-up is a trigger, so the ball passes through it instead of bouncing off. Its
    // collider, hover animation and message all come from the files written above.
    tmpl("TestPickUp", {{"name", "PickUp"},
                        {"layer", "Triggers"},
                        {"components", json::array({{{"type", "CircleCollider2D"}, {"radius", 0.3}, {"isTrigger", true}},
                                                    {{"type", "Animator"}, {"controller", "TestHover"}},
                                                    {{"type", "PickUpObject"},
                                                     {"Value", 5},
                                                     {"MessageTextObject", {{"template", "TestText"}}},
                                                     {"PickUpSound", {{"clip", "Coin"}}}}})}});
    // The project file names this scene as its loading scene, so it has to exist beside Lab.
    dir.Write("content/scenes/LoadingScene.json",
              json{{"objects", json::array({{{"name", "Loader"}, {"components", json::array({{{"type", "Loader"}}})}}})}}
                  .dump());

    // These are the defaults of a numbered level. The object references must match names in the
    // scene below, and the template references must match files written above.
    json manager = {{"type", "MainManager"},
                    {"LevelNumber", 3},
                    {"MainCanvas", {{"template", "TestCanvas"}}},
                    {"BallObject", {{"template", "TestBall"}}},
                    {"BallSpawnSpot", {{"object", "SpawnSpot"}}},
                    {"LevelEdgeTopLeft", {{"object", "EdgeTopLeft"}}},
                    {"LevelEdgeBottomRight", {{"object", "EdgeBottomRight"}}},
                    {"EndGameDialog", {{"template", "TestPanel"}}},
                    {"LifeImage", {{"template", "TestLife"}}}};
    // The merge replaces whole values by key and keeps the rest. Options with only IsEndless still
    // leave LevelNumber at 3.
    manager.update(o.manager);
    // A null in the options removes a default, so the field is absent from the scene instead of
    // being set. Erasing returns the next iterator, which keeps the loop valid while the object
    // shrinks.
    for (auto it = manager.begin(); it != manager.end();) it = it->is_null() ? manager.erase(it) : std::next(it);
    json managerComponents = json::array({manager});
    // Extra components join the manager's own object, which is why a test can fetch them through
    // Manager().Object().
    for (const auto& c : o.managerComponents) managerComponents.push_back(c);
    // The ground is a line at height 0 from -40 to 40, so a ball that leaves this range has
    // nothing beneath it. The spawn spot and both edges are empty objects that only carry a
    // position.
    json scene = json::array(
        {{{"name", "Main Camera"},
          {"position", {0, 0, -10}},
          {"components", json::array({{{"type", "Camera"}, {"size", o.cameraSize}},
                                      {{"type", "PanGesture"}},
                                      {{"type", "ScaleGesture"}},
                                      {{"type", "TransformFollower"}},
                                      {{"type", "TouchLayer"}}})}},
         {{"name", "GlobalSound"},
          {"components", json::array({{{"type", "GlobalSound"}, {"ErrorSound", {{"clip", "Refusal"}}}},
                                      {{"type", "AudioSource"}}})}},
         {{"name", "Ground"},
          {"layer", "TerrainLayer"},
          {"components", json::array({{{"type", "EdgeCollider2D"}, {"points", {{-40, 0}, {40, 0}}}, {"friction", 1}}})}},
         {{"name", "SpawnSpot"}, {"position", {o.spawn.x, o.spawn.y, 0}}},
         {{"name", "EdgeTopLeft"}, {"position", {o.edgeTopLeft.x, o.edgeTopLeft.y, 0}}},
         {{"name", "EdgeBottomRight"}, {"position", {o.edgeBottomRight.x, o.edgeBottomRight.y, 0}}},
         {{"name", "Manager"}, {"components", managerComponents}}});
    // The test's own objects follow the fixed ones and can refer to them by name.
    for (const auto& obj : o.objects) scene.push_back(obj);
    dir.Write("content/scenes/Lab.json", json{{"objects", scene}}.dump(2));
}

}  // namespace

// The base fixture goes first, because the paths below build on its directory.
void LevelTest::SetUp() {
    fbtest::EngineFixture::SetUp();
    game::RegisterGameTypes();
    // Saved files go to the data folder in the test's own directory, where FileExists and
    // RemoveFiles look for them.
    game::GameGlobals::Initialise(dir / "data");
    std::filesystem::create_directories(dir / "data");
    // Both flags are static and outlast a test, so they are switched off again before each one.
    game::SocialManagerFlags::Synchronise_DistanceScore = false;
    game::SocialManagerFlags::Synchronise_BatSmashScore = false;
}

// An existing file is overwritten. Only TestBall, TestCanvas and TestPanel survive the next Start;
// the other built-in template names are written over by it.
void LevelTest::WriteTemplate(const std::string& name, const json& root) {
    dir.Write("content/templates/" + name + ".json", root.dump(2));
}

// The content must be on disk before the engine is created, and the game's systems must be
// installed before the scene loads. The globals are not reset here, so a scene request left by an
// earlier run is still set.
fb::Engine& LevelTest::Start(const SceneOptions& options) {
    if (options.withRecords) game::GameGlobals::BuildLevelsInfo();
    WriteContent(dir, options);
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = dir / "content";
    config.dataDir = dir / "data";
    config.screenWidth = options.screenWidth;
    config.screenHeight = options.screenHeight;
    // The new engine is constructed before the assignment destroys the old one, so for a moment
    // both exist.
    engine = std::make_unique<fb::Engine>(config);
    // The new engine's recorder starts empty, so an old count would make TakeSounds skip its first
    // sounds.
    soundsTaken = 0;
    game::InstallGameSystems(*engine, fb::AudioBackendKind::Null);
    if (!engine->LoadSceneNow("Lab")) {
        // This marks the test as failed but does not end it. The caller still gets an engine,
        // though one without the level.
        ADD_FAILURE() << "scene refused: " << ::testing::PrintToString(fb::Log::TakeCaptured());
        return *engine;
    }
    // A frame of no length lets the scene take its first step without any time passing, so timed
    // checks in a test count from zero.
    engine->Frame(0);
    return *engine;
}

void LevelTest::Frames(int n, double seconds) {
    for (int i = 0; i < n; ++i) engine->Frame(seconds);
}

// Time is cut into frames of 0.02 s, 50 to the second. Adding 0.5 rounds to the nearest frame, so
// 0.7 s gives 35 frames even if the product falls just below 35.
void LevelTest::Run(float seconds) { Frames(static_cast<int>(seconds * 50 + 0.5f), 0.02); }

// Waits at most 100 frames, or 2 s, and runs none if the ball is already active. The assertion
// leaves only this helper, so the test itself goes on after a failure.
void LevelTest::UntilBallShown() {
    for (int i = 0; i < 100 && !BallObject().ActiveSelf(); ++i) engine->Frame(0.02);
    ASSERT_TRUE(BallObject().ActiveSelf());
}

// Searches on every call instead of keeping a pointer, so the result belongs to the current
// engine. A scene without a manager must not call this.
game::MainManager& LevelTest::Manager() { return *engine->FindComponent<game::MainManager>(true); }
// Returns a pointer, unlike its neighbours, because a run that has not ended may have no panel
// yet.
game::EndGamePanel* LevelTest::Panel() { return engine->FindComponent<game::EndGamePanel>(true); }
game::Ball& LevelTest::TheBall() { return *engine->FindComponent<game::Ball>(true); }
fb::GameObject& LevelTest::BallObject() { return TheBall().Object(); }
fb::RigidBody2D& LevelTest::Body() { return *BallObject().GetComponent<fb::RigidBody2D>(); }
fb::CircleCollider2D& LevelTest::TouchArea() {
    return *BallObject().FindChild("TouchController")->GetComponent<fb::CircleCollider2D>();
}
fb::Camera& LevelTest::MainCamera() { return *fb::Camera::Main(*engine); }
fb::GameObject& LevelTest::Canvas() { return *engine->FindAny("Canvas"); }

// A wrong path throws with the path in the message, which fails the test and names the missing
// element.
fb::UiText& LevelTest::Label(const std::string& path) {
    fb::GameObject* o = Canvas().FindByPath(path);
    if (!o) throw std::runtime_error("no canvas element " + path);
    return *o->GetComponent<fb::UiText>();
}
std::string LevelTest::LabelText(const std::string& path) { return Label(path).text; }
// A missing element and a hidden one both give false, so a mistyped path passes a check that
// something is hidden.
bool LevelTest::ActiveInCanvas(const std::string& path) {
    fb::GameObject* o = Canvas().FindByPath(path);
    return o && o->ActiveInHierarchy();
}

// No panel and a panel without its text field both give an empty string.
std::string LevelTest::PanelText() {
    game::EndGamePanel* panel = Panel();
    return panel && panel->MainPanelText ? panel->MainPanelText->text : std::string();
}

// The button's parents count too: a button that is itself active gives false while its panel is
// hidden.
bool LevelTest::PanelButtonShown(const std::string& button) {
    fb::GameObject* panel = engine->FindAny("Panel");
    fb::GameObject* b = panel ? panel->FindChild(button) : nullptr;
    return b && b->ActiveInHierarchy();
}

// A button is returned even when it is hidden, so a test that cares must ask PanelButtonShown
// first.
fb::Button& LevelTest::FindChildButton(const std::string& button) {
    fb::GameObject* panel = engine->FindAny("Panel");
    fb::GameObject* b = panel ? panel->FindChild(button) : nullptr;
    if (!b || !b->GetComponent<fb::Button>()) throw std::runtime_error("no panel button " + button);
    return *b->GetComponent<fb::Button>();
}

fb::GameObject* LevelTest::Find(const std::string& path) const { return engine->FindPath(path); }

// An object can still be found after it was marked as destroyed, so the mark is checked as well.
bool LevelTest::Exists(const std::string& name) const {
    fb::GameObject* o = engine->FindAny(name);
    return o && !o->IsDestroyed();
}

// This and the two methods below raise the ball's events directly. The listeners react as in play,
// but no shot, portal or monster is involved and the ball does not move.
void LevelTest::Fire() { TheBall().BallFired.Raise(TheBall(), fb::EventArgs{}); }
void LevelTest::Portal() { TheBall().BallInPortal.Raise(TheBall(), fb::EventArgs{}); }
void LevelTest::MonsterKill() { TheBall().BallMonsterKill.Raise(TheBall(), fb::EventArgs{}); }

// Returns the one-shot clips played since the last call, in order. Other records are left out but
// still counted as taken: with 3 taken and 5 recorded, it looks at indexes 3 and 4 and then stores
// 5.
std::vector<std::string> LevelTest::TakeSounds() {
    const auto& records = engine->GetSystem<fb::AudioSystem>()->Recorder()->Records();
    std::vector<std::string> out;
    for (size_t i = soundsTaken; i < records.size(); ++i) {
        if (records[i].event == fb::AudioEvent::OneShot) out.push_back(records[i].clip);
    }
    soundsTaken = records.size();
    return out;
}

bool LevelTest::FileExists(const std::string& name) const { return std::filesystem::exists(dir / ("data/" + name)); }

// Removing a file that does not exist is no error, so this works whether or not anything was
// saved.
void LevelTest::RemoveFiles() {
    for (const char* f : {"Li.dat", "Si.dat", "Pi.dat"}) std::filesystem::remove(dir / ("data/" + std::string(f)));
}

}  // namespace leveltest
