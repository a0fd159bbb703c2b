/*
 * Builds the dialog's type description on the first StaticType call and returns that same object
 * afterwards; each public reference is listed under its own name, and a new one needs a Field line
 * here to be part of it.
 */
#include "game/scores/EnterNamePanel.h"

#include "platform/ui/Button.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/UiText.h"

namespace game {

const fb::TypeInfo& EnterNamePanel::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<EnterNamePanel>("EnterNamePanel")
                                         .Field("NameInputField", &EnterNamePanel::NameInputField)
                                         .Field("OKButton", &EnterNamePanel::OKButton)
                                         .Field("CancelButton", &EnterNamePanel::CancelButton)
                                         .Field("StatusText", &EnterNamePanel::StatusText);
    return type;
}

}  // namespace game
