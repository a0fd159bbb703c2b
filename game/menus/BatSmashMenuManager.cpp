/*
 * Connects the difficulty tiles to the loader. OnStart subscribes to the tiles listed in Buttons,
 * and OnButtonPressed passes the sender's Difficulty through SceneFor to get the scene to load.
 */
#include "game/menus/BatSmashMenuManager.h"

#include "game/menus/BatSmashButton.h"

namespace game {

const fb::TypeInfo& BatSmashMenuManager::StaticType() {
    static const fb::TypeInfo type =
        fb::TypeInfo::Define<BatSmashMenuManager>("BatSmashMenuManager").Field("Buttons", &BatSmashMenuManager::Buttons);
    return type;
}

std::string BatSmashMenuManager::SceneFor(GameGlobals::BatSmashDifficulty difficulty) {
    switch (difficulty) {
        case GameGlobals::BatSmashDifficulty::Easy: return "BatSmashEasyScene";
        case GameGlobals::BatSmashDifficulty::Medium: return "BatSmashMediumScene";
        case GameGlobals::BatSmashDifficulty::Hard: return "BatSmashHardScene";
    }
    // Reached by a value that matches no case, such as a stored 3; OnButtonPressed then loads
    // nothing.
    return "";
}

void BatSmashMenuManager::OnStart() {
    for (const fb::Ref<BatSmashButton>& ref : Buttons) {
        if (BatSmashButton* button = ref.get()) {
            button->ButtonPressed.Add(Lifetime(), [this](MainMenuButton& sender, const WorldButtonEventArgs& e) {
                OnButtonPressed(sender, e);
            });
        }
    }
}

void BatSmashMenuManager::OnButtonPressed(MainMenuButton& sender, const WorldButtonEventArgs&) {
    // The event hands over the base type, so the cast is what gives access to Difficulty.
    auto* tile = dynamic_cast<BatSmashButton*>(&sender);
    if (!tile) return;
    const std::string scene = SceneFor(tile->Difficulty);
    if (!scene.empty()) GameGlobals::LoadSceneThroughLoader(scene);
}

}  // namespace game
