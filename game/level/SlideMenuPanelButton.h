#pragma once
// One purchase button of the power-up menu. A press (while the game runs) only
// reports which purchase it stands for; the level manager charges and applies it.
// While the player's coins do not reach its price the button shows greyed, its price still
// readable (a press is still reported: the manager answers it with the refusal sound).

#include "game/globals/GameGlobals.h"
#include "game/level/SlideMenuPanelButtonEventArgs.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/base/Math.h"

namespace game {

class SlideMenuPanelButton : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    GameGlobals::SlideMenuPanelButtonTypes ButtonType = GameGlobals::SlideMenuPanelButtonTypes::Undefined;

    fb::Event<SlideMenuPanelButton, SlideMenuPanelButtonEventArgs> ButtonPressed;

    // Connected to the click of the UI button on the same object; ignored while paused.
    void OnButtonPressed();

    bool IsAffordable() const { return _affordable; }

protected:
    void OnCreate() override;
    void OnAfterUpdate() override;

private:
    void ShowAffordable(bool affordable);

    bool _affordable = true;
    fb::Color _normalColor{1, 1, 1, 1};  // the button's own colour, as the template gives it
};

}  // namespace game
