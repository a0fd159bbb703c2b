/*
 * Runs the game for a test on simulated time, one 0.02 s frame after another. SetUp resets the
 * game's static state, then Start builds the engine and joins the real client to the scripted
 * service, and only then may Run, RunUntil, ClickUi or Client be used, since they dereference the
 * engine. RunUntil is the common loop: it steps frames and pauses briefly in real time for the
 * client's worker, so simulated seconds pass much faster than real ones.
 */
#include "tests/unit/scores/ScoresTestSupport.h"

#include <filesystem>

#include "game/globals/GameGlobals.h"
#include "game/main/GameModules.h"
#include "game/scores/ScoreService.h"
#include "game/scores/SocialManagerFlags.h"
#include "platform/base/Log.h"
#include "platform/data/JsonSceneLoader.h"
#include "platform/ui/UiTree.h"

namespace scorestest {

using namespace std::chrono_literals;

// Globals and flags are static and would carry over from the test before. Only the authentication
// flag starts raised.
void ScoresTest::SetUp() {
    fbtest::EngineFixture::SetUp();
    game::RegisterGameTypes();
    std::filesystem::create_directories(dir / "data");
    game::GameGlobals::Initialise(dir / "data");
    game::GameGlobals::ServiceUserID.clear();
    game::GameGlobals::PlayerData = {};
    game::SocialManagerFlags::Synchronise_DeviceAuthentiction = true;
    game::SocialManagerFlags::Synchronise_UserName = false;
    game::SocialManagerFlags::Synchronise_DistanceScore = false;
    game::SocialManagerFlags::Synchronise_BatSmashScore = false;
}

fb::Engine& ScoresTest::Start(const std::string& scene) {
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = std::string(FB_SOURCE_DIR) + "/content";
    config.dataDir = dir / "data";
    config.screenWidth = 1280;
    config.screenHeight = 720;
    engine = std::make_unique<fb::Engine>(config);
    game::InstallGameSystems(*engine, fb::AudioBackendKind::Null);
    fb::backend::ClientOptions options;
    options.dataFolder = dir / "data";
    options.country = "DE";
    options.reconnectInterval = 5ms;
    // The transport gets its own copy of the service pointer here, so a test that replaces the
    // service must do so before Start.
    game::InstallScoreService(*engine, std::make_unique<fb::backend::ServiceClient>(
                                           options, std::make_unique<ScriptedTransport>(service)));
    // With the service scripted as down, this wait runs out and the start goes on regardless.
    Client()->WaitUntilAvailable(2s);
    if (!engine->LoadSceneNow(scene)) ADD_FAILURE() << "scene refused: " << scene;
    engine->Frame(0.02);
    return *engine;
}

fb::backend::ServiceClient* ScoresTest::Client() const {
    auto* s = engine->GetSystem<game::ScoreService>();
    return s ? s->Client() : nullptr;
}

void ScoresTest::Run(double seconds) {
    RunUntil([] { return false; }, seconds);
}

bool ScoresTest::RunUntil(const std::function<bool()>& done, double seconds) {
    // Adding 0.5 rounds to the nearest frame: 0.3 s gives 15 frames even if the division lands
    // just below 15.
    const int frames = static_cast<int>(seconds / 0.02 + 0.5);
    for (int i = 0; i < frames; ++i) {
        if (done()) return true;
        engine->Frame(0.02);
        // The worker answers on its own thread: give it a moment, but only while it has
        // something to do (a request in flight, or the service to try again), so that
        // seconds of waiting for a retry run as fast as frames can.
        fb::backend::ServiceClient* client = Client();
        if (client->PendingCount() > 0) {
            client->WaitForAnswer(3ms);
        } else if (!client->IsAvailable()) {
            client->WaitUntilAvailable(3ms);
        }
    }
    return done();
}

void ScoresTest::ClickUi(const std::string& name) {
    std::string error;
    auto at = fb::FindUiElementCenter(*engine, name, error);
    ASSERT_TRUE(at) << error;
    // Press and release go into separate frames, so the UI sees the pointer held down before it is
    // let go.
    engine->Input().QueueDown(0, *at);
    engine->Frame(0.02);
    engine->Input().QueueUp(0, *at);
    engine->Frame(0.02);
    engine->Frame(0.02);
}

}  // namespace scorestest
