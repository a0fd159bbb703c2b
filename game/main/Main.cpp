// The game's entry point: our component types, the engine's systems, and the
// boot (saved records first, then the first scene).

#include <nlohmann/json.hpp>

#include "game/globals/GameGlobals.h"
#include "game/globals/GlobalsModule.h"
#include "platform/app/Application.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/ProjectSettings.h"
#include "platform/gestures/GesturesModule.h"
#include "platform/physics/PhysicsModule.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
    fb::AppHooks hooks;
    hooks.registerTypes = [] {
        fb::RegisterCameraTypes();
        fb::RegisterPhysicsTypes();
        fb::RegisterGestureTypes();
        game::RegisterGlobalsTypes();
    };
    hooks.install = [](fb::Engine& engine, const fb::AppOptions&) {
        fb::InstallPhysics(engine);
        fb::InstallGestures(engine);
    };
    hooks.boot = Boot;
    hooks.services.goTo = [](fb::Engine&, const std::string& scene) {
        game::GameGlobals::LoadSceneThroughLoader(scene);
    };
    return fb::RunApplication(argc, argv, std::move(hooks));
}
