#pragma once
// A modal question with OK and Cancel. Its owner adds its own OK listener, which runs after
// the panel has hidden itself (the panel adds its own first, on creation). Showing pauses the
// game and switches world touches off; the pause is shared with every other open panel
// (GameGlobals::OpenModal). While it is the panel opened last, Escape cancels and Return
// presses OK.

#include <string>

#include "platform/core/Component.h"

namespace fb {
class Button;
class UiText;
}  // namespace fb

namespace game {

class OKCancelPanel : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    fb::Ref<fb::UiText> PanelText;
    fb::Ref<fb::Button> OKButton;
    fb::Ref<fb::Button> CancelButton;

    // Replaces the text and opens the panel (showing an open panel only replaces the text).
    void Show(const std::string& panelText);
    void Hide();
    void OKPressed() { Hide(); }
    void CancelPressed() { Hide(); }
    bool IsShown() const;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    float _originalTimeScale = 1;
};

}  // namespace game
