#pragma once
// One purchase button of the power-up menu. A press (while the game runs) only
// reports which purchase it stands for; the level manager charges and applies it.

#include "game/globals/GameGlobals.h"
#include "game/level/SlideMenuPanelButtonEventArgs.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace game {

class SlideMenuPanelButton : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    GameGlobals::SlideMenuPanelButtonTypes ButtonType = GameGlobals::SlideMenuPanelButtonTypes::Undefined;

    fb::Event<SlideMenuPanelButton, SlideMenuPanelButtonEventArgs> ButtonPressed;

    // Connected to the click of the UI button on the same object; ignored while paused.
    void OnButtonPressed();

protected:
    void OnCreate() override;
};

}  // namespace game
