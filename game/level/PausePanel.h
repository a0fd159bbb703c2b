#pragma once
// The panel a level stands still under when its window loses focus (another program, a
// click elsewhere, minimising): the shared pause of every panel (GameGlobals::OpenModal),
// so physics, timers and game time wait and world touches are off; nothing of the run
// moves or is lost. Focus coming back leaves it open: the player picks the moment to go on
// with its button, Escape or Return, and the click that brings the window back never lands
// in the level as a shot. Under another open panel the game is paused already and this one
// stays shut. The level manager creates it hidden in the level's canvas, and shown when the
// level starts without the focus.

#include "platform/core/Component.h"

namespace fb {
class Button;
struct WindowStatusArgs;
}  // namespace fb

namespace game {

class PausePanel : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    fb::Ref<fb::Button> ResumeButton;

    // Pauses the running level under the panel; nothing while the game is paused already.
    void Show();
    // Takes the panel away and, with no other panel open, gives back the time scale it paused.
    void Hide();
    bool IsShown() const;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    void WindowChanged(const fb::WindowStatusArgs& args);
    float _pausedTimeScale = 1;  // the scale the level ran at when the panel opened
};

}  // namespace game
