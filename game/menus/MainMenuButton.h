#pragma once
// A button in the world: an object with a tap gesture and a 2D collider that the player taps.
// A tap raises ButtonPressed once, with this button as sender, unless a UI button lies under
// it (a UI image or label does not block). Level tiles and the arena's difficulty tiles are
// subclasses.

#include "game/globals/GameGlobals.h"
#include "game/menus/WorldButtonEventArgs.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace fb {
class TapGesture;
}

namespace game {

class MainMenuButton : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    GameGlobals::WorldButtonTypes ButtonType = GameGlobals::WorldButtonTypes::Undefined;
    fb::Event<MainMenuButton, WorldButtonEventArgs> ButtonPressed;

    // As a tap that reaches the button does (the gamepad's A on a highlighted button).
    void Press();

protected:
    // Subscribes to the tap gesture on the same object; an override must call it.
    void OnStart() override;
    // Raises ButtonPressed; an override may change `e` or swallow the press.
    virtual void OnButtonPressed(WorldButtonEventArgs& e);

    // The fields every world button has, for the subclasses' tables.
    template <class C>
    static void WorldButtonFields(fb::TypeInfo::Builder<C>& b);

private:
    void Tapped();
    bool UIButtonHit() const;

    fb::Ref<fb::TapGesture> _tapGesture;
};

}  // namespace game

#include "platform/gestures/TapGesture.h"

namespace game {

template <class C>
void MainMenuButton::WorldButtonFields(fb::TypeInfo::Builder<C>& b) {
    using Types = GameGlobals::WorldButtonTypes;
    b.Enum("ButtonType", static_cast<Types C::*>(&MainMenuButton::ButtonType), "WorldButtonTypes",
           {{"Undefined", 0},
            {"MainMenuPlayLevel", 1},
            {"MainMenuSettings", 2},
            {"MainMenuExit", 3},
            {"LevelButton", 4},
            {"MainMenuEndless", 5},
            {"BatSmashButton", 6},
            {"MainMenuCreate", 7}});
    b.Private("_tapGesture", static_cast<fb::Ref<fb::TapGesture> C::*>(&MainMenuButton::_tapGesture));
}

}  // namespace game
