/*
 * Waits two seconds after start, then opens the scene that a hand-over stored, or the project's
 * first scene when that target is unset, empty or unknown. The target is read when the delay ends,
 * not when it begins.
 */
#include "game/globals/Loader.h"

#include "game/globals/GameGlobals.h"
#include "platform/core/Engine.h"
#include "platform/base/Log.h"
#include "platform/core/ProjectSettings.h"

namespace game {

const fb::TypeInfo& Loader::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<Loader>("Loader").Op("LoadLevel", &Loader::LoadLevel);
    return type;
}

// The string must match the operation name registered in StaticType.
void Loader::OnStart() { Invoke("LoadLevel", 2.0f); }

void Loader::LoadLevel() {
    fb::Engine& engine = GetEngine();
    const std::optional<std::string>& target = GameGlobals::SceneToLoad;
    // A hand-over to nothing would leave the player on the loading screen for good.
    if (!target || target->empty() || !engine.SceneExists(*target)) {
        const std::string& first = engine.Project().firstScene;
        fb::Log::Line("no scene named \"" + (target ? *target : std::string()) + "\" to load; opening " + first);
        engine.LoadScene(first);
        return;
    }
    engine.LoadScene(*target);
}

}  // namespace game
