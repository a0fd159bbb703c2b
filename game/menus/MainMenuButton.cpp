/*
 * Carries a tap from the gesture to the listeners: Tapped drops it when a UI button is hit, Press
 * builds the arguments, and the virtual OnButtonPressed raises the event. Calling Press directly
 * skips the UI test.
 */
#include "game/menus/MainMenuButton.h"

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiTree.h"

namespace game {

const fb::TypeInfo& MainMenuButton::StaticType() {
    static const fb::TypeInfo type = [] {
        auto b = fb::TypeInfo::Define<MainMenuButton>("MainMenuButton");
        WorldButtonFields(b);
        return fb::TypeInfo(b);
    }();
    return type;
}

void MainMenuButton::OnStart() {
    _tapGesture = Object().GetRef<fb::TapGesture>();
    if (fb::TapGesture* tap = _tapGesture.get()) {
        tap->Tapped.Add(Lifetime(), [this](fb::TapGesture&, const fb::EventArgs&) { Tapped(); });
    }
}

void MainMenuButton::OnButtonPressed(WorldButtonEventArgs& e) { ButtonPressed.Raise(*this, e); }

void MainMenuButton::Tapped() {
    if (UIButtonHit()) return;
    Press();
}

void MainMenuButton::Press() {
    WorldButtonEventArgs e;
    // The arguments are new for every press, so what a subclass changes in them does not reach the
    // next one.
    e.ButtonType = ButtonType;
    OnButtonPressed(e);
}

bool MainMenuButton::UIButtonHit() const {
    const fb::TapGesture* tap = _tapGesture.get();
    if (!tap) return false;
    // The whole hit list is searched, so a button beneath a label still blocks the tap.
    for (fb::GameObject* hit : fb::UiRaycast(GetEngine(), tap->ScreenPosition())) {
        if (hit->GetComponent<fb::Button>()) return true;
    }
    return false;
}

}  // namespace game
