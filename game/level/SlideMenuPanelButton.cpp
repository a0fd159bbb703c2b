#include "game/level/SlideMenuPanelButton.h"

#include "game/globals/PowerUps.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"

namespace game {

const fb::TypeInfo& SlideMenuPanelButton::StaticType() {
    static const fb::TypeInfo type =
        fb::TypeInfo::Define<SlideMenuPanelButton>("SlideMenuPanelButton")
            .Enum("ButtonType", &SlideMenuPanelButton::ButtonType, "SlideMenuPanelButtonTypes", PowerUpTypeNames())
            .Op("OnButtonPressed", &SlideMenuPanelButton::OnButtonPressed);
    return type;
}

void SlideMenuPanelButton::OnCreate() {
    if (fb::Button* button = GetComponent<fb::Button>()) {
        button->Clicked.Add(Lifetime(), [this](fb::Button&, const fb::EventArgs&) { OnButtonPressed(); });
    }
}

void SlideMenuPanelButton::OnButtonPressed() {
    if (Time().timeScale == 0) return;
    SlideMenuPanelButtonEventArgs e;
    e.ButtonType = ButtonType;
    ButtonPressed.Raise(*this, e);
}

}  // namespace game
