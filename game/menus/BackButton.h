#pragma once
// The way back out of a scene: a UI button (on the same object) that leads to
// NavigationTarget through the loading scene, asking first in an OK/Cancel dialog when
// ShowDialog is set and a dialog template is given. Escape presses it. Requests while the
// game is paused (time scale 0, e.g. under any open panel) are dropped. The level manager
// writes NavigationTarget, ShowDialog and the Question into its canvas's back button.

#include <string>

#include "platform/core/Component.h"

namespace game {

class OKCancelPanel;

class BackButton : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    static constexpr const char* QUIT_QUESTION = "Do you really want\nto quit?";

    fb::Ref<fb::GameObject> MainCanvas;  // where the dialog goes; empty: the button's own canvas
    std::string NavigationTarget = "MainMenuScene";
    bool ShowDialog = true;
    fb::TemplateRef OKCancelDialog;
    std::string Question = QUIT_QUESTION;  // what the dialog asks

    void ButtonPressed();
    void OKPressed();

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    fb::Ref<OKCancelPanel> _okCancelDialog;
};

}  // namespace game
