#include "game/scores/EnterNamePanel.h"

#include "game/globals/FrameKeys.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/UiText.h"

namespace game {

const fb::TypeInfo& EnterNamePanel::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<EnterNamePanel>("EnterNamePanel")
                                         .Field("NameInputField", &EnterNamePanel::NameInputField)
                                         .Field("OKButton", &EnterNamePanel::OKButton)
                                         .Field("CancelButton", &EnterNamePanel::CancelButton)
                                         .Field("StatusText", &EnterNamePanel::StatusText)
                                         .Private("_focusWanted", &EnterNamePanel::_focusWanted);
    return type;
}

// A player can type at once, without finding the field first.
void EnterNamePanel::OnEnabled() { _focusWanted = true; }

void EnterNamePanel::OnUpdate() {
    fb::Engine& engine = GetEngine();
    if (_focusWanted) {
        _focusWanted = false;
        if (fb::TextInput* field = NameInputField.get()) field->Focus();
    }
    // Return also ends the field's editing; the name it holds is what OK takes.
    if (TakeKey(engine, "return")) {
        if (fb::Button* ok = OKButton.get()) ok->Click();
    } else if (TakeKey(engine, "escape")) {
        if (fb::Button* cancel = CancelButton.get()) cancel->Click();
    }
}

}  // namespace game
