/*
 * Prepares a content folder and then runs an engine over it one frame at a time. SetUp must come
 * first, then Start; the object makers and the finger helpers all reach through the engine that
 * Start creates.
 */
#include "tests/unit/ui/UiTestSupport.h"

#include "platform/base/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiSetup.h"
#include "platform/data/JsonSceneLoader.h"

namespace fbtest {

void UiTest::SetUp() {
    EngineFixture::SetUp();
    fb::RegisterUiTypes();
    dir.Write("content/project.json", R"({"firstScene": "Start", "referenceResolution": [1280, 720]})");
}

fb::Engine& UiTest::Start(int width, int height) {
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = dir / "content";
    config.dataDir = dir / "data";
    config.screenWidth = width;
    config.screenHeight = height;
    // A second Start in one test builds the new engine before the old one is let go.
    engine = std::make_unique<fb::Engine>(config);
    fb::InstallUi(*engine);
    return *engine;
}

fb::GameObject* UiTest::MakeCanvas(const std::string& name, int sortOrder) {
    fb::GameObject* o = engine->CreateObject(name);
    o->AddComponent<fb::Canvas>()->sortOrder = sortOrder;
    return o;
}

fb::GameObject* UiTest::MakeElement(const std::string& name, fb::GameObject* parent, fb::Vec2 anchorMin,
                                    fb::Vec2 anchorMax, fb::Vec2 pivot, fb::Vec2 position, fb::Vec2 size) {
    fb::GameObject* o = engine->CreateObject(name, parent);
    o->AddComponent<fb::RectTransform>()->Set(anchorMin, anchorMax, pivot, position, size);
    return o;
}

void UiTest::Frames(int n) {
    // The step is fixed, so 60 frames are nominally one second however fast the machine runs.
    for (int i = 0; i < n; ++i) engine->Frame(1.0 / 60.0);
}

// Queueing alone changes nothing a test can see; the frame run afterwards lets the engine take the
// event.
void UiTest::Down(fb::Vec2 at, int finger) {
    engine->Input().QueueDown(finger, at);
    Frames();
}

void UiTest::Move(fb::Vec2 at, int finger) {
    engine->Input().QueueMove(finger, at);
    Frames();
}

void UiTest::Up(fb::Vec2 at, int finger) {
    engine->Input().QueueUp(finger, at);
    Frames();
}

// Press and release fall in separate frames.
void UiTest::Tap(fb::Vec2 at, int finger) {
    Down(at, finger);
    Up(at, finger);
}

}  // namespace fbtest
