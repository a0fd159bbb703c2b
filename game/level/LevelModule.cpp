/*
 * Adds fourteen component types to the global type registry and one named section to an engine's
 * dump. The two functions are independent: the first works on a process-wide registry, the second
 * on the engine it is given. A component type added to this list needs its own header included
 * above, since Add is instantiated with the full class.
 */
#include "game/level/LevelModule.h"

#include <nlohmann/json.hpp>

#include "game/level/CameraMove.h"
#include "game/level/EndGamePanel.h"
#include "game/level/MainCurrenyDisplay.h"
#include "game/level/LevelHud.h"
#include "game/level/LevelIntro.h"
#include "game/level/LevelKeys.h"
#include "game/level/MainManager.h"
#include "game/level/MessageText.h"
#include "game/level/NumberedLevelMode.h"
#include "game/level/PausePanel.h"
#include "game/level/PortalArrow.h"
#include "game/level/SlideMenuButton.h"
#include "game/level/SlideMenuPanel.h"
#include "game/level/SlideMenuPanelButton.h"
#include "game/scores/SocialManagerFlags.h"
#include "platform/core/Engine.h"

namespace game {

void RegisterLevelTypes() {
    fb::TypeRegistry& r = fb::TypeRegistry::Global();
    r.Add<MainManager>();
    r.Add<LevelHud>();
    r.Add<LevelKeys>();
    r.Add<LevelIntro>();
    r.Add<PortalArrow>();
    r.Add<CameraMove>();
    r.Add<EndGamePanel>();
    r.Add<PausePanel>();
    r.Add<MessageText>();
    r.Add<NumberedLevelMode>();
    r.Add<MainCurrenyDisplay>();
    r.Add<SlideMenuPanel>();
    r.Add<SlideMenuButton>();
    r.Add<SlideMenuPanelButton>();
}

void InstallLevel(fb::Engine& engine) {
    // The lambda captures nothing and reads the static flags when it is called, so a dump shows
    // their values at that moment, not those at installation.
    engine.AddDumpSection("scoreRequests", [](nlohmann::json& out) {
        // Each inner pair starts with a string, so nlohmann::json builds an object keyed by flag
        // name instead of an array.
        out = {{"Synchronise_DeviceAuthentiction", SocialManagerFlags::Synchronise_DeviceAuthentiction},
               {"Synchronise_UserName", SocialManagerFlags::Synchronise_UserName},
               {"Synchronise_DistanceScore", SocialManagerFlags::Synchronise_DistanceScore},
               {"Synchronise_BatSmashScore", SocialManagerFlags::Synchronise_BatSmashScore}};
    });
}

}  // namespace game
