// The game's entry point: our component types, the engine's systems, and the
// boot (saved records first, then the first scene).

#include <nlohmann/json.hpp>

#include "game/audio/GameAudioModule.h"
#include "game/ball/BallModule.h"
#include "game/globals/GameGlobals.h"
#include "game/globals/GlobalsModule.h"
#include "game/level/LevelModule.h"
#include "game/menus/MenusModule.h"
#include "game/labs/LabsModule.h"
#include "game/objects/LevelObjectsModule.h"
#include "game/objects/ObjectsModule.h"
#include "platform/anim/AnimTypes.h"
#include "platform/app/Application.h"
#include "platform/audio/AudioModule.h"
#include "platform/audio/AudioSystem.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/ProjectSettings.h"
#include "platform/gestures/GesturesModule.h"
#include "platform/physics/PhysicsModule.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/Window.h"
#include "platform/ui/UiSetup.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiTree.h"

namespace {

void RegisterTypes() {
    fb::RegisterCameraTypes();
    fb::RegisterPhysicsTypes();
    fb::RegisterGestureTypes();
    fb::RegisterRenderTypes();
    fb::RegisterAnimTypes();
    fb::RegisterUiTypes();
    game::RegisterGlobalsTypes();
    game::RegisterGameAudioTypes();
    game::RegisterObjectTypes();
    game::RegisterBallTypes();
    game::RegisterLabTypes();
    game::RegisterLevelObjectTypes();
    game::RegisterMenuTypes();
    game::RegisterLevelTypes();
}

void Install(fb::Engine& engine, const fb::AppOptions& options) {
    fb::InstallPhysics(engine);
    fb::InstallUi(engine);
    fb::InstallGestures(engine);
    fb::AudioSystem& audio =
        fb::InstallAudio(engine, options.headless ? fb::AudioBackendKind::Null : fb::AudioBackendKind::Mixer);
    engine.AddDumpSection("audio", [&audio](nlohmann::json& out) { out = audio.DumpJson(); });
    game::InstallLevel(engine);
}

bool Boot(fb::Engine& engine, const fb::AppOptions& options) {
    game::GameGlobals::Initialise(engine.Config().dataDir);
    game::GameGlobals::LoadAllData();
    engine.SetDumpProvider([](nlohmann::json& out) { out = game::GameGlobals::DumpJson(); });
    const std::string& scene = options.scene.empty() ? engine.Project().firstScene : options.scene;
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
    }
    return fb::SaveScreenshot(engine, file, error);
}

}  // namespace

int main(int argc, char** argv) {
    fb::AppHooks hooks;
    hooks.registerTypes = RegisterTypes;
    hooks.install = Install;
    hooks.boot = Boot;
    hooks.openWindow = OpenWindow;
    hooks.services.goTo = [](fb::Engine&, const std::string& scene) {
        game::GameGlobals::LoadSceneThroughLoader(scene);
    };
    hooks.services.screenshot = Screenshot;
    hooks.services.findUi = fb::FindUiElementCenter;
    return fb::RunApplication(argc, argv, std::move(hooks));
}
