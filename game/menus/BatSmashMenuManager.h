#pragma once
// The arena menu: each difficulty tile opens its arena scene through the loading scene.
// Only the sender's Difficulty counts; a sender that is no difficulty tile is ignored.

#include <string>
#include <vector>

#include "game/globals/GameGlobals.h"
#include "game/menus/WorldButtonEventArgs.h"
#include "platform/core/Component.h"

namespace game {

class BatSmashButton;
class MainMenuButton;

class BatSmashMenuManager : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    std::vector<fb::Ref<BatSmashButton>> Buttons;

    void OnButtonPressed(MainMenuButton& sender, const WorldButtonEventArgs& e);
    // "BatSmashEasyScene" and so on; empty for a value outside the three.
    static std::string SceneFor(GameGlobals::BatSmashDifficulty difficulty);

protected:
    void OnStart() override;
};

}  // namespace game
