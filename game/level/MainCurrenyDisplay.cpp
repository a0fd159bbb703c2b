/*
 * Caches the text component of its own object on creation, then rewrites it from the global player
 * data on every refresh. Nothing is compared or remembered between refreshes, and an object
 * without a text is skipped.
 */
#include "game/level/MainCurrenyDisplay.h"

#include <string>

#include "game/globals/GameGlobals.h"
#include "platform/ui/UiText.h"

namespace game {

const fb::TypeInfo& MainCurrenyDisplay::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<MainCurrenyDisplay>("MainCurrenyDisplay")
                                         .Private("_currencyText", &MainCurrenyDisplay::_currencyText);
    return type;
}

void MainCurrenyDisplay::OnCreate() { _currencyText = Object().GetRef<fb::UiText>(); }

void MainCurrenyDisplay::Show() {
    fb::UiText* text = _currencyText.get();
    if (!text) return;
    text->text = "x ";
    text->text += std::to_string(GameGlobals::PlayerData.MainCurrency);
}

}  // namespace game
