// The game's entry point: our component types, the engine's systems, and the
// boot (saved records first, then the first scene).

#include <nlohmann/json.hpp>

#include "game/editor/EditorModule.h"
#include "game/editor/LevelChecks.h"
#include "game/editor/SolverProver.h"
#include "game/globals/GameGlobals.h"
#include "game/main/GameModules.h"
#include "game/main/ScoreServiceClient.h"
#include "game/scores/ScoreService.h"
#include "platform/ads/AdService.h"
#include "platform/ads/HouseAdBackend.h"
#include "platform/ads/TestAdBackend.h"
#include "platform/app/Application.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/base/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Window.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiTree.h"
#include "tools/contentcheck/rules/LevelProblems.h"

namespace {

// The advert backend the command line chose; the test one lets scripts press
// the earn button without sitting through an advert.
std::unique_ptr<fb::AdBackend> MakeAdBackend(const fb::Engine& engine, const fb::AppOptions& options) {
    if (options.ads == "test") return std::make_unique<fb::TestAdBackend>();
    return std::make_unique<fb::HouseAdBackend>(engine.Config().contentDir);
}

// The embedded score service, or flingball-server with --service URL. An address that
// cannot be used leaves the game offline: the boards say they cannot be reached.
void InstallScoreClient(fb::Engine& engine, const fb::AppOptions& options) {
    fb::backend::ClientOptions client;
    client.dataFolder = engine.Config().dataDir;
    client.serviceUrl = options.serviceUrl;
    try {
        game::InstallScoreService(engine, game::MakeScoreServiceClient(std::move(client)), options.OnVirtualClock());
    } catch (const std::exception& e) {
        fb::Log::Line(std::string("score service: ") + e.what());
    }
}

bool Boot(fb::Engine& engine, const fb::AppOptions& options) {
    game::GameGlobals::Initialise(engine.Config().dataDir);
    game::GameGlobals::LoadAllData();
    // Replays and the headless runner see the level from the ball, as they always did.
    game::GameGlobals::PlayLevelIntros = options.intro || (!options.headless && options.script.empty());
    engine.SetDumpProvider([](nlohmann::json& out) { out = game::GameGlobals::DumpJson(); });
    const std::string& scene = options.scene.empty() ? engine.Project().firstScene : options.scene;
    // The start scene's score service starts the advert service; a run that begins in
    // another scene (--scene) never passes through it.
    if (scene != engine.Project().firstScene) {
        if (auto* ads = engine.GetSystem<fb::AdService>()) {
            ads->Initialise(fb::AdService::IdentifierSetting(engine.Project()), false);
        }
    }
    if (!engine.SceneExists(scene)) {
        fb::Log::Line("no scene named \"" + scene + "\"");
        return false;
    }
    return engine.LoadSceneNow(scene);
}

class GameWindow : public fb::AppWindow {
public:
    explicit GameWindow(std::unique_ptr<fb::Window> window) : window_(std::move(window)) {}
    bool PumpEvents(fb::Engine& engine) override { return window_->PumpEvents(engine); }

private:
    std::unique_ptr<fb::Window> window_;
};

std::unique_ptr<fb::AppWindow> OpenWindow(fb::Engine& engine, const fb::AppOptions& options, std::string& error) {
    fb::WindowOptions w;
    w.width = options.width;
    w.height = options.height;
    if (options.renderer == "software") w.presenter = fb::FramePresenter::Software;
    if (options.renderer == "gl") w.presenter = fb::FramePresenter::Gl;
    auto window = fb::Window::Open(engine, w, error);
    if (!window) return nullptr;
    return std::make_unique<GameWindow>(std::move(window));
}

// Headless runs draw only when a picture is asked for, so replays and benchmarks
// run at simulation speed.
bool Screenshot(fb::Engine& engine, const std::string& file, std::string& error) {
    if (!engine.GetSystem<fb::RenderSystem>()) {
        fb::InstallRendering(engine, fb::RenderTarget::Headless());
        // The canvas joins a renderer at its next frame; this first picture needs it now.
        if (auto* ui = engine.GetSystem<fb::UiSystem>()) ui->AttachToRenderer(engine);
        if (auto* ads = engine.GetSystem<fb::AdService>()) ads->AttachToRenderer(engine);
    }
    return fb::SaveScreenshot(engine, file, error);
}

// The advert's Skip button while one shows, else the UI's elements.
std::optional<fb::Vec2> FindClickable(fb::Engine& engine, const std::string& name, std::string& error) {
    if (auto* ads = engine.GetSystem<fb::AdService>()) {
        if (auto at = ads->ElementCenter(name)) return at;
    }
    return fb::FindUiElementCenter(engine, name, error);
}

// Where the main camera shows a world point, for the runner's world commands.
std::optional<fb::Vec2> WorldToScreen(fb::Engine& engine, fb::Vec2 world, std::string& error) {
    const fb::Camera* camera = fb::Camera::Main(engine);
    if (!camera) {
        error = "this scene has no camera";
        return std::nullopt;
    }
    return camera->WorldToScreen({world.x, world.y, 0});
}

}  // namespace

int main(int argc, char** argv) {
    fb::AppHooks hooks;
    hooks.registerTypes = game::RegisterGameTypes;
    hooks.install = [](fb::Engine& engine, const fb::AppOptions& options) {
        game::InstallGameSystems(engine, options.headless ? fb::AudioBackendKind::Null : fb::AudioBackendKind::Mixer);
        fb::InstallAds(engine, MakeAdBackend(engine, options));
        InstallScoreClient(engine, options);
        // The editor checks its level with the content checker's rules, in this process, and
        // proves it with the solver, in a process of its own.
        const std::string& content = engine.Config().contentDir;
        game::LevelChecks::Install(std::make_unique<contentcheck::LevelProblems>(content, game::InstallSystemsForLooking),
                                   std::make_unique<game::SolverProver>(game::SolverProver::FindSolver(), content,
                                                                        game::SolverProver::Budget{}));
    };
    hooks.boot = Boot;
    hooks.openWindow = OpenWindow;
    hooks.services.goTo = [](fb::Engine&, const std::string& scene) {
        game::GameGlobals::LoadSceneThroughLoader(scene);
    };
    hooks.services.screenshot = Screenshot;
    hooks.services.findUi = FindClickable;
    hooks.services.worldToScreen = WorldToScreen;
    hooks.services.busy = game::BackgroundBusy;
    return fb::RunApplication(argc, argv, std::move(hooks));
}
