#pragma once
// The name dialog of the start scene. Its buttons are the score service's to connect
// (SocialManager::OKButtonClicked, ExitButtonClicked); StatusText says why a name is refused.
// The name field has the focus as soon as the dialog shows; Return presses OK, Escape Cancel.

#include "platform/core/Component.h"

namespace fb {
class Button;
class TextInput;
class UiText;
}  // namespace fb

namespace game {

class EnterNamePanel : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    fb::Ref<fb::TextInput> NameInputField;
    fb::Ref<fb::Button> OKButton;
    fb::Ref<fb::Button> CancelButton;
    fb::Ref<fb::UiText> StatusText;  // may be left empty

protected:
    void OnEnabled() override;
    void OnUpdate() override;

private:
    // Set as the dialog shows; its field becomes active only after the dialog's own call-in.
    bool _focusWanted = false;
};

}  // namespace game
