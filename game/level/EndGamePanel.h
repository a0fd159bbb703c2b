#pragma once
// The end-of-run panel: books a run's result into the records and saves them, raises
// the score service's request flags, plays the success or failure sound, pauses the
// game and shows the message with the buttons that fit the outcome. The level
// manager creates it hidden and connects its four buttons.
//
// A save that fails is logged by the save itself; the panel opens all the same.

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

    // End of a numbered level: a completion stores the best and unlocks the next level.
    void ShowLevelEnd(const std::string& displayText, int levelNumber, bool isLevelSuccessful, int jumpsCount);
    // End of a Dir Odedo run: a completion adds the run's bats to the total.
    void ShowSmashEnd(const std::string& displayText, bool isLevelSuccessful);
    // End of an endless run: a completion adds the distance and one checkpoint.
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
