// The scene hand-over through the loading scene: two seconds of game time, paused
// while the time scale is 0, and a safe way out when the target does not exist.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/globals/GameGlobals.h"
#include "game/globals/GlobalsModule.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/base/Log.h"
#include "platform/data/JsonSceneLoader.h"
#include "tests/support/EngineFixture.h"

namespace {

using game::GameGlobals;

// Hands scenes over through a loading scene on an engine built afresh for each test. SetUp writes
// a small project to a temporary folder, with a loading scene that holds just a Loader component,
// then creates the engine and opens Home. A test calls LoadSceneThroughLoader, which enters the
// loading scene at once, and then steps frames by hand, so the loader's wait is measured in
// simulated time.
class LoaderTest : public fbtest::EngineFixture {
protected:
    // The order matters: the component types are registered and the scene files written before the
    // engine is made and Home is read from disk.
    void SetUp() override {
        fbtest::EngineFixture::SetUp();
        fb::RegisterCameraTypes();
        game::RegisterGlobalsTypes();
        dir.Write("content/project.json", R"({"firstScene": "Home", "loadingScene": "LoadingScene"})");
        dir.Write("content/scenes/LoadingScene.json", R"({"objects": [{"name": "Loader", "components": [{"type": "Loader"}]}]})");
        dir.Write("content/scenes/Home.json", R"({"objects": [{"name": "HomeMarker"}]})");
        dir.Write("content/scenes/Level7.json", R"({"objects": [{"name": "Level7Marker"}]})");
        fb::EngineConfig config;
        config.loader = fb::JsonSceneLoader::Factory();
        config.contentDir = dir / "content";
        engine = std::make_unique<fb::Engine>(config);
        GameGlobals::Initialise(dir / "data");
        engine->LoadSceneNow("Home");
    }
    // Each frame advances the clock by 1/60 s, so 60 calls make one second of game time at time
    // scale 1.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(1.0 / 60.0);
    }

};

TEST_F(LoaderTest, TargetOpensTwoSecondsOfGameTimeAfterTheLoadingSceneStarts) {
    fb::GameObject* keeper = engine->CreateObject("Keeper");
    engine->SurviveSceneChanges(keeper);
    fb::Ref<fb::GameObject> keeperRef = keeper->Self();
    // Held as a Ref, which turns false once its object is destroyed; a raw pointer would dangle
    // after the scene change.
    fb::Ref<fb::GameObject> homeMarker = engine->Find("HomeMarker")->Self();

    GameGlobals::LoadSceneThroughLoader("Level7");
    EXPECT_EQ(GameGlobals::SceneToLoad, "Level7");
    EXPECT_EQ(engine->SceneName(), "LoadingScene");
    EXPECT_FALSE(homeMarker);  // the old scene is gone
    EXPECT_TRUE(keeperRef);    // a survivor stays

    Frames(1);  // the loader starts in this frame: 2 s from now
    // Sampled after the loader's first frame, because the wait counts from there. The loop below
    // gives up after 3 s, so a loader that never hands over fails the test instead of hanging it.
    const double started = engine->Time().time;
    while (engine->SceneName() == "LoadingScene" && engine->Time().time < started + 3) Frames(1);
    EXPECT_EQ(engine->SceneName(), "Level7");
    // The change is seen at a frame's end, so it may come up to one frame after the two seconds.
    EXPECT_NEAR(engine->Time().time - started, 2.0, 1.0 / 60.0 + 1e-9);
    EXPECT_NE(engine->Find("Level7Marker"), nullptr);
    EXPECT_TRUE(keeperRef);
    EXPECT_EQ(GameGlobals::SceneToLoad, "Level7");  // kept after the hand-over
}

TEST_F(LoaderTest, NothingLoadsWhilePaused) {
    GameGlobals::LoadSceneThroughLoader("Level7");
    Frames(60);
    engine->SetTimeScale(0);
    Frames(600);  // ten seconds of real time
    EXPECT_EQ(engine->SceneName(), "LoadingScene");
    engine->SetTimeScale(1);
    // The first 60 frames put 59 behind the loader's start; 62 more make 121 frames, or about 2.02
    // s, just past the wait.
    Frames(62);
    EXPECT_EQ(engine->SceneName(), "Level7");
}

TEST_F(LoaderTest, MissingOrEmptyTargetOpensTheFirstSceneWithOneLogLine) {
    // Joined to the scenes folder, the third name would lead to the existing Home.json, yet it
    // must be reported as no scene.
    for (const char* target : {"Level21", "", "../scenes/Home"}) {
        // Empties the log, so that the count below covers this target alone.
        fb::Log::TakeCaptured();
        GameGlobals::LoadSceneThroughLoader(target);
        Frames(125);
        EXPECT_EQ(engine->SceneName(), "Home") << target;
        auto log = fb::Log::TakeCaptured();
        ASSERT_EQ(log.size(), 1u) << target;
        EXPECT_THAT(log[0], ::testing::HasSubstr("no scene named \"" + std::string(target) + "\" to load; opening Home"));
    }
}

}  // namespace
