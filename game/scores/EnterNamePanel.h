#pragma once
// The name dialog of the start scene. Its buttons are the score service's to connect
// (SocialManager::OKButtonClicked, ExitButtonClicked); StatusText says why a name is refused.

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
};

}  // namespace game
