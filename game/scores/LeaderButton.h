#pragma once
// The main menu's button that opens the leaderboard dialog (made once per scene from
// LeaderDialog, under the scene's canvas, hidden). Does nothing while the game is paused.

#include "platform/core/Component.h"

namespace game {

class LeaderPanel;

class LeaderButton : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    fb::TemplateRef LeaderDialog;

    void ButtonPressed();
    LeaderPanel* Dialog() const { return _leaderDialog.get(); }

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    fb::Ref<fb::GameObject> _mainCanvasInstance;
    fb::Ref<LeaderPanel> _leaderDialog;
};

}  // namespace game
