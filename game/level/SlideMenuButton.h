#pragma once
// The toggle that slides the power-up menu in and out; its caption shows which way
// the next press moves the panel (">>>" while it is on screen, "<<<" while it is out).

#include "platform/core/Component.h"

namespace fb {
class UiText;
}

namespace game {

class SlideMenuPanel;

class SlideMenuButton : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    fb::Ref<SlideMenuPanel> MenuPanel;

    // Connected to the click of the UI button on the same object; ignored while paused.
    void ButtonPressed();
    // The caption for where the panel is now.
    void ShowCaption();

protected:
    void OnCreate() override;

private:
    fb::Ref<fb::UiText> _text;
};

}  // namespace game
