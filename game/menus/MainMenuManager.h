#pragma once
// The main menu: loads the saved records each time it starts, sets the music volume, makes
// the settings and quit dialogs under the scene's canvas and routes its world buttons to
// scenes and dialogs. Escape asks to quit, unless a panel is open (Escape is that panel's).

#include <vector>

#include "game/menus/WorldButtonEventArgs.h"
#include "platform/core/Component.h"

namespace game {

class MainMenuButton;
class OKCancelPanel;
class SettingsPanel;

class MainMenuManager : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    static constexpr const char* QUIT_QUESTION = "Do you really want\nto quit?";

    std::vector<fb::Ref<MainMenuButton>> Buttons;
    fb::TemplateRef SettingsDialog;
    fb::TemplateRef OKCancelDialog;

    void OnButtonPressed(MainMenuButton& sender, const WorldButtonEventArgs& e);
    // Quit confirmed: the dialog has hidden itself already.
    void ExitOKPressed();

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    void ShowQuitQuestion();

    fb::Ref<fb::GameObject> _mainCanvasInstance;
    fb::Ref<SettingsPanel> _settingsDialog;
    fb::Ref<OKCancelPanel> _okCancelDialog;
};

}  // namespace game
