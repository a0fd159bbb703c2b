/*
 * Adds the component types of the menus to the global type registry, so it has to run before a
 * scene that uses them is loaded. Each Add names a class, so a new component needs both its header
 * above and a line below.
 */
#include "game/menus/MenusModule.h"

#include "game/menus/BackButton.h"
#include "game/menus/BatSmashButton.h"
#include "game/menus/BatSmashMenuManager.h"
#include "game/menus/EarnButton.h"
#include "game/menus/FPSCounter.h"
#include "game/menus/Joystick.h"
#include "game/menus/LevelButton.h"
#include "game/menus/LevelsMenuManager.h"
#include "game/menus/MainMenuButton.h"
#include "game/menus/MainMenuManager.h"
#include "game/menus/MenuCameraFit.h"
#include "game/menus/MuteKey.h"
#include "game/menus/OKCancelPanel.h"
#include "game/menus/PadMenuFocus.h"
#include "game/menus/PlayerLevelButton.h"
#include "game/menus/PlayerLevelsMenu.h"
#include "game/menus/SettingsPanel.h"
#include "game/menus/Toast.h"

namespace game {

// One type a line.
void RegisterMenuTypes() {
    fb::TypeRegistry& r = fb::TypeRegistry::Global();
    // Kept in alphabetical order, not base before subclass: LevelButton comes ahead of
    // MainMenuButton, from which it derives.
    r.Add<BackButton>();
    r.Add<BatSmashButton>();
    r.Add<BatSmashMenuManager>();
    r.Add<EarnButton>();
    r.Add<FPSCounter>();
    r.Add<Joystick>();
    r.Add<LevelButton>();
    r.Add<LevelsMenuManager>();
    r.Add<MainMenuButton>();
    r.Add<MainMenuManager>();
    r.Add<MenuCameraFit>();
    r.Add<MuteKey>();
    r.Add<OKCancelPanel>();
    r.Add<PadMenuFocus>();
    r.Add<PlayerLevelButton>();
    r.Add<PlayerLevelsMenu>();
    r.Add<SettingsPanel>();
    r.Add<Toast>();
}

}  // namespace game
