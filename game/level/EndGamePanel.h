#pragma once
// The end-of-run panel: plays the success or failure sound, pauses the game and shows
// the message with the buttons that fit the outcome. It books nothing: the level
// manager's mode books the result (game/globals/RunBooking.h) before it shows the
// panel. The level manager creates it hidden and connects its four buttons.
//
// Below the message it shows the run's figures, one tile each from FigureTemplate (its
// children "Label" and "Value", and "Flourish", shown on a figure that marks a new best), in
// rows of FIGURES_PER_ROW: those the mode hands over with
// SetFigures before showing, then the player's coins, kept current while the panel shows (an
// advert's reward lands at once). Each opening lays the card out from the top: the message at
// the height its text needs, the figures, the earn button (with Extra Life only), and at the
// bottom the buttons that show, side by side and centred.
//
// While it is the panel opened last, Escape is its way out (Menu) and Return presses Next,
// else Play Again.

#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace fb {
class AudioSource;
class Button;
class UiText;
}  // namespace fb

namespace game {

struct EndFigure {
    std::string label;
    std::string value;     // may carry colour tags
    bool flourish = false;  // a new best: the tile's "Flourish" child shows
};

class EndGamePanel : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    static constexpr int FIGURES_PER_ROW = 3;
    static constexpr const char* COINS_LABEL = "Coins";

    fb::Ref<fb::UiText> MainPanelText;
    fb::Ref<fb::Button> ButtonNextLevel;
    fb::Ref<fb::Button> ButtonPlayAgain;  // its child "Text" holds the caption
    fb::Ref<fb::Button> ButtonMainMenu;
    fb::Ref<fb::Button> ButtonExtraLife;  // its child "LifeCostText" shows the price
    fb::ClipRef SuccessSound;
    fb::ClipRef FailSound;
    fb::Ref<fb::GameObject> Figures;        // where the figure tiles go; may be left empty
    fb::TemplateRef FigureTemplate;
    fb::Ref<fb::GameObject> EarnButtonObject;  // shown with Extra Life; may be left empty
    float Spacing = 16;                        // between the card's rows and between tiles

    // The figures of the run about to be shown (the coins come on their own).
    void SetFigures(std::vector<EndFigure> figures);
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
    void OnUpdate() override;

private:
    void PlayResultSound(bool isLevelSuccessful);
    void ShowButtons(bool showNextLevel, bool showExtraLife);
    void SetPlayAgainCaption(const char* caption);
    void Open(const std::string& displayText);
    void MakeFigureTiles();
    void LayOut();
    // The tiles' rows under Figures; returns their height (0 without tiles).
    float LayOutFigures();
    void LayOutButtonRow();
    void ShowCoins();

    float _originalTimeScale = 1;
    fb::Ref<fb::AudioSource> _audioSource;
    std::vector<EndFigure> _figures;
    std::vector<fb::Ref<fb::GameObject>> _figureTiles;
    fb::Ref<fb::UiText> _coinsValue;
};

}  // namespace game
