/*
 * Turns a click on the menu's toggle into a slide of the panel and rewrites the caption from the
 * panel's new state. It keeps no in-or-out state of its own, so the caption is right only after
 * ShowCaption has run.
 */
#include "game/level/SlideMenuButton.h"

#include "game/level/SlideMenuPanel.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiText.h"

namespace game {

const fb::TypeInfo& SlideMenuButton::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<SlideMenuButton>("SlideMenuButton")
                                         .Field("MenuPanel", &SlideMenuButton::MenuPanel)
                                         .Private("_text", &SlideMenuButton::_text)
                                         .Op("ButtonPressed", &SlideMenuButton::ButtonPressed);
    return type;
}

void SlideMenuButton::OnCreate() {
    if (fb::Button* button = GetComponent<fb::Button>()) {
        button->Clicked.Add(Lifetime(), [this](fb::Button&, const fb::EventArgs&) { ButtonPressed(); });
    }
    if (fb::UiText* text = Object().GetComponentInChildren<fb::UiText>(true)) _text = text->Self<fb::UiText>();
}

void SlideMenuButton::ButtonPressed() {
    if (Time().timeScale == 0) return;
    SlideMenuPanel* panel = MenuPanel.get();
    if (!panel) return;
    panel->Slide();
    // Has to follow Slide, which flips the state that the caption is read from.
    ShowCaption();
}

// A panel moved by anything other than this button, such as PutOut, does not update the caption;
// whoever does that calls this afterwards. Without a text or a panel it does nothing.
void SlideMenuButton::ShowCaption() {
    const SlideMenuPanel* panel = MenuPanel.get();
    if (fb::UiText* text = _text.get(); text && panel) text->text = panel->IsOnScreen() ? ">>>" : "<<<";
}

}  // namespace game
