/*
 * Writes a small menu project to disk, runs a real engine on it, and drives that engine with
 * queued input and counted frames. SetUp points the game's static state at the test's data
 * directory, and Start then writes the files, creates the engine and loads the scene. The helpers
 * for input, frames and lookup use that engine, so they need Start first, while the JSON builders
 * can be called before it. A tap is turned from world units or a UI element's name into pixels and
 * then passes through the input queue like a finger's.
 */
#include "tests/unit/menus/MenusTestSupport.h"

#include <filesystem>

#include "game/globals/GameGlobals.h"
#include "game/main/GameModules.h"
#include "game/scores/SocialManagerFlags.h"
#include "platform/audio/AudioModule.h"
#include "platform/base/Log.h"
#include "platform/data/JsonSceneLoader.h"
#include "platform/gestures/TouchLayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiTree.h"

namespace menustest {

void MenusTest::SetUp() {
    fbtest::EngineFixture::SetUp();
    game::RegisterGameTypes();
    // The same directory is given to the engine as dataDir in Start, so a test can find or delete
    // saved files under dir / "data".
    game::GameGlobals::Initialise(dir / "data");
    std::filesystem::create_directories(dir / "data");
    // The flag is static and outlives a test, so it is put back here before each one.
    game::SocialManagerFlags::Synchronise_UserName = false;
}

// May be called several times in a test: each call rewrites the project and replaces the engine,
// which ends the earlier scene and its objects. The static GameGlobals are not reset here, so
// records and settings made before the call are what the scene finds.
fb::Engine& MenusTest::Start(const json& objects, int width, int height) {
    json layers = {"Default", "TerrainLayer", "Ball", "Touch", "Objects", "Triggers", "UI"};
    json project = {{"firstScene", "Menu"},  {"loadingScene", "LoadingScene"}, {"fixedStep", 0.02},
                    {"gravity", {0, -9.81}}, {"layers", layers},              {"referenceResolution", {1280, 720}}};
    dir.Write("content/project.json", project.dump(2));
    const std::string source = std::string(FB_SOURCE_DIR) + "/content/templates/";
    for (const char* t : {"OKCancelPanel", "SettingsPanel", "BackButton", "Joystick", "Toast"}) {
        dir.Write(std::string("content/templates/") + t + ".json", fbtest::TempDir::Read(source + t + ".json"));
    }
    dir.Write("content/animations/ToastFade.json",
              fbtest::TempDir::Read(std::string(FB_SOURCE_DIR) + "/content/animations/ToastFade.json"));
    // The music clip is described as a short sine tone, so the scene has a playing source without
    // a recorded sound file.
    dir.Write("content/sounds/Tune.json",
              json{{"layers", json::array({{{"wave", "sine"}, {"frequency", 440}, {"length", 0.05}}})}}.dump());
    dir.Write("content/scenes/LoadingScene.json",
              json{{"objects", json::array({{{"name", "Loader"}, {"components", json::array({{{"type", "Loader"}}})}}})}}
                  .dump());
    json scene = json::array(
        {{{"name", "Main Camera"},
          {"position", {0, 0, -10}},
          {"components", json::array({{{"type", "Camera"}, {"size", 5}}, {{"type", "TouchLayer"}}})}},
         {{"name", "GlobalMusic"},
          {"components", json::array({{{"type", "GlobalMusic"}},
                                      {{"type", "AudioSource"}, {"clip", {{"clip", "Tune"}}}, {"volume", 1.0}}})}},
         {{"name", "Canvas"}, {"components", json::array({{{"type", "Canvas"}}})}}});
    // The test's objects follow the camera, music and canvas in the order given, which is how
    // LevelScene puts its manager before the tiles.
    for (const auto& o : objects) scene.push_back(o);
    dir.Write("content/scenes/Menu.json", json{{"objects", scene}}.dump(2));

    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = dir / "content";
    config.dataDir = dir / "data";
    config.screenWidth = width;
    config.screenHeight = height;
    engine = std::make_unique<fb::Engine>(config);
    // The systems are installed before the scene is loaded, since its components rely on them; the
    // Null backend keeps the run independent of a sound device.
    game::InstallGameSystems(*engine, fb::AudioBackendKind::Null);
    if (!engine->LoadSceneNow("Menu")) {
        // ADD_FAILURE marks the test as failed but carries on, as the fatal gtest macros cannot be
        // used in a function that returns a value. The caller gets an engine without the scene,
        // and the captured log gives the reason.
        ADD_FAILURE() << "scene refused: " << ::testing::PrintToString(fb::Log::TakeCaptured());
        return *engine;
    }
    engine->Frame(1.0 / 60.0);
    return *engine;
}

void MenusTest::Frames(int n, double seconds) {
    for (int i = 0; i < n; ++i) engine->Frame(seconds);
}

// Camera size 5 is half the visible height, so 10 units span the screen. At 1280x720 a unit is 72
// pixels and the point (-3.2, 0) becomes (409.6, 360), with y counted upwards. A scene with
// another camera position or size would need other numbers.
fb::Vec2 MenusTest::ScreenOf(float x, float y) const {
    const float ppu = static_cast<float>(engine->ScreenHeight()) / 10.0f;
    return {static_cast<float>(engine->ScreenWidth()) / 2 + x * ppu, static_cast<float>(engine->ScreenHeight()) / 2 + y * ppu};
}

// Press and release are queued in separate frames, so the gesture code sees the finger down before
// it lifts. The second frame after the release leaves time for what the tap sets off.
void MenusTest::TapScreen(fb::Vec2 pixels) {
    engine->Input().QueueDown(0, pixels);
    Frames(1);
    engine->Input().QueueUp(0, pixels);
    Frames(2);
}

void MenusTest::TapWorld(float x, float y) { TapScreen(ScreenOf(x, y)); }

void MenusTest::Key(const std::string& name) {
    fb::InputEvent e;
    e.kind = fb::InputEventKind::Key;
    e.text = name;
    engine->Input().Queue(e);
    Frames(1);
}

fb::Vec2 MenusTest::UiCentre(const std::string& name) {
    std::string error;
    auto at = fb::FindUiElementCenter(*engine, name, error);
    // The exception ends the test with the lookup's own message, so a misspelt name does not turn
    // into a tap somewhere else.
    if (!at) throw std::runtime_error(error);
    return *at;
}

void MenusTest::ClickUi(const std::string& name) { TapScreen(UiCentre(name)); }

bool MenusTest::TouchLayerOn() const { return Find<fb::TouchLayer>()->Enabled(); }

// The caller's component goes last in the array, and more can be appended to "components"
// afterwards, as LevelScene does with the tile's number.
json MenusTest::WorldButton(const std::string& name, fb::Vec2 at, fb::Vec2 size, const json& button) {
    return {{"name", name},
            {"position", {at.x, at.y, 0}},
            {"components", json::array({{{"type", "BoxCollider2D"}, {"size", {size.x, size.y}}},
                                        {{"type", "TapGesture"}},
                                        button})}};
}

// Both anchors are at the parent's lower left corner and the pivot is in the middle, so the
// position is the centre in pixels. Centre {1180, 60} with size {160, 60} covers x 1100 to 1260
// and y 30 to 90. components must be a JSON array; it is taken by value, so the caller's copy
// stays as it was.
json MenusTest::UiElement(const std::string& name, fb::Vec2 centre, fb::Vec2 size, json components) {
    json rect = {{"type", "RectTransform"}, {"anchorMin", {0, 0}},      {"anchorMax", {0, 0}},
                 {"pivot", {0.5, 0.5}},     {"anchoredPosition", {centre.x, centre.y}}, {"size", {size.x, size.y}}};
    components.insert(components.begin(), rect);
    return {{"name", name}, {"components", components}};
}

}  // namespace menustest
