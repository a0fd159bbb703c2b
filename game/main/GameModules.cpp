/*
 * Gathers the set-up of the platform and game folders into two steps: one registers component
 * types, the other adds systems to an engine. The full install runs the smaller looking install
 * first and then adds audio and the editor, so a system added to the smaller set reaches the game
 * as well.
 */
#include "game/main/GameModules.h"

#include <nlohmann/json.hpp>

#include "game/audio/GameAudioModule.h"
#include "game/ball/BallModule.h"
#include "game/editor/EditorModule.h"
#include "game/globals/GlobalsModule.h"
#include "game/labs/LabsModule.h"
#include "game/level/LevelModule.h"
#include "game/menus/MenusModule.h"
#include "game/objects/LevelObjectsModule.h"
#include "game/objects/ObjectsModule.h"
#include "game/scores/ScoresModule.h"
#include "platform/anim/AnimTypes.h"
#include "platform/audio/AudioModule.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/gestures/GesturesModule.h"
#include "platform/physics/PhysicsModule.h"
#include "platform/render/RenderTypes.h"
#include "platform/ui/UiSetup.h"

namespace game {

void RegisterGameTypes() {
    fb::RegisterCameraTypes();
    fb::RegisterPhysicsTypes();
    fb::RegisterGestureTypes();
    fb::RegisterRenderTypes();
    fb::RegisterAnimTypes();
    fb::RegisterUiTypes();
    RegisterGlobalsTypes();
    RegisterGameAudioTypes();
    RegisterObjectTypes();
    RegisterBallTypes();
    RegisterLabTypes();
    RegisterLevelObjectTypes();
    RegisterMenuTypes();
    RegisterLevelTypes();
    RegisterScoreTypes();
    RegisterEditorTypes();
}

void InstallGameSystems(fb::Engine& engine, fb::AudioBackendKind audioKind) {
    InstallSystemsForLooking(engine);
    fb::AudioSystem& audio = fb::InstallAudio(engine, audioKind);
    // The section keeps a reference to the audio system and reads it at dump time, so that system
    // has to live as long as the engine can still dump.
    engine.AddDumpSection("audio", [&audio](nlohmann::json& out) { out = audio.DumpJson(); });
    InstallEditor(engine);
}

void InstallSystemsForLooking(fb::Engine& engine) {
    fb::InstallPhysics(engine);
    fb::InstallUi(engine);
    fb::InstallGestures(engine);
    InstallLevel(engine);
}

}  // namespace game
