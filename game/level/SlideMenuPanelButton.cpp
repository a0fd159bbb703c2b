/*
 * Reports presses of one purchase button and tints it by whether the player's coins reach its
 * price. The price is looked up by ButtonType and compared with the coins each frame, but the
 * colours are touched only when the answer changes. The tint has no say in the press, which is
 * raised either way.
 */
#include "game/level/SlideMenuPanelButton.h"

#include "game/globals/PowerUps.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace game {

const fb::TypeInfo& SlideMenuPanelButton::StaticType() {
    static const fb::TypeInfo type =
        fb::TypeInfo::Define<SlideMenuPanelButton>("SlideMenuPanelButton")
            .Enum("ButtonType", &SlideMenuPanelButton::ButtonType, "SlideMenuPanelButtonTypes", PowerUpTypeNames())
            .Private("_affordable", &SlideMenuPanelButton::_affordable)
            .Private("_normalColor", &SlideMenuPanelButton::_normalColor)
            .Op("OnButtonPressed", &SlideMenuPanelButton::OnButtonPressed);
    return type;
}

void SlideMenuPanelButton::OnCreate() {
    if (fb::Button* button = GetComponent<fb::Button>()) {
        button->Clicked.Add(Lifetime(), [this](fb::Button&, const fb::EventArgs&) { OnButtonPressed(); });
    }
    // Taken before any greying, as both looks are worked out from this colour.
    if (const fb::UiImage* image = GetComponent<fb::UiImage>()) _normalColor = image->color;
}

// Every frame, paused or not: coins change with pick-ups, purchases and an advert's reward.
void SlideMenuPanelButton::OnAfterUpdate() {
    // A type without a power-up entry has no price to miss and counts as affordable.
    const PowerUp* powerUp = FindPowerUp(ButtonType);
    const bool affordable = !powerUp || GameGlobals::PlayerData.MainCurrency >= powerUp->price;
    if (affordable != _affordable) ShowAffordable(affordable);
}

// Blends from the saved normal colour and not from the image's present one, so repeated changes
// never drift. A red of 1 becomes 1 + (0.62 - 1) * 0.75 = 0.715; alpha is kept.
void SlideMenuPanelButton::ShowAffordable(bool affordable) {
    _affordable = affordable;
    constexpr fb::Color kGrey{0.62f, 0.62f, 0.66f, 1};
    constexpr float kGreyShare = 0.75f;
    if (fb::UiImage* image = GetComponent<fb::UiImage>()) {
        const fb::Color& c = _normalColor;
        image->color = affordable ? c
                                  : fb::Color{c.r + (kGrey.r - c.r) * kGreyShare, c.g + (kGrey.g - c.g) * kGreyShare,
                                              c.b + (kGrey.b - c.b) * kGreyShare, c.a};
    }
    // The caption fades; the price stays as it is, so the player sees what it costs.
    if (fb::GameObject* caption = Object().FindChild("Caption")) {
        if (fb::UiText* text = caption->GetComponent<fb::UiText>()) text->color.a = affordable ? 1.0f : 0.7f;
    }
}

void SlideMenuPanelButton::OnButtonPressed() {
    // The panel's buttons can still be clicked while a pause holds the time scale at 0, so the
    // press is dropped here.
    if (Time().timeScale == 0) return;
    SlideMenuPanelButtonEventArgs e;
    e.ButtonType = ButtonType;
    ButtonPressed.Raise(*this, e);
}

}  // namespace game
