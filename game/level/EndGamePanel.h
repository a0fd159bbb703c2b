#pragma once
// The end-of-run panel: plays the success or failure sound, pauses the game and shows
// the message with the buttons that fit the outcome. It books nothing: the level
// manager's mode books the result (game/globals/RunBooking.h) before it shows the
// panel. The level manager creates it hidden and connects its four buttons.

#include <string>

#include "platform/core/Component.h"

namespace fb {
class AudioSource;
class Button;
class UiText;
}  // namespace fb

namespace game {

class EndGamePanel : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    fb::Ref<fb::UiText> MainPanelText;
    fb::Ref<fb::Button> ButtonNextLevel;
    fb::Ref<fb::Button> ButtonPlayAgain;  // its child "Text" holds the caption
    fb::Ref<fb::Button> ButtonMainMenu;
    fb::Ref<fb::Button> ButtonExtraLife;  // its child "LifeCostText" shows the price
    fb::ClipRef SuccessSound;
    fb::ClipRef FailSound;

    // End of a numbered level: "Next" shows after a completion below the last level.
    void ShowLevelEnd(const std::string& displayText, int levelNumber, bool isLevelSuccessful, int jumpsCount);
    // End of a Dir Odedo run.
    void ShowSmashEnd(const std::string& displayText, bool isLevelSuccessful);
    // End of an endless run: after a completion the replay button reads "Next".
    void ShowEndlessEnd(const std::string& displayText, bool isLevelSuccessful);
    // Closes the panel; once no other panel is open, touches are back on and so is the time
    // scale of the panel's creation.
    void Hide();

protected:
    void OnCreate() override;

private:
    void PlayResultSound(bool isLevelSuccessful);
    void ShowButtons(bool showNextLevel, bool showExtraLife);
    void SetPlayAgainCaption(const char* caption);
    void Open(const std::string& displayText);

    float _originalTimeScale = 1;
    fb::Ref<fb::AudioSource> _audioSource;
};

}  // namespace game
