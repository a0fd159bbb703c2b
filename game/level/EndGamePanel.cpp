/*
 * Presents the result of a run as a modal panel. The three Show methods each choose a sound and
 * the visible buttons, two of them also a caption, and all finish in Open, which starts the modal
 * state, activates the panel and sets its text. Hide ends the modal state and deactivates the
 * panel. OnCreate must have run first, because it fetches the audio source and the time scale that
 * opening and closing both use.
 */
#include "game/level/EndGamePanel.h"

#include "game/audio/GlobalSound.h"
#include "game/audio/GlobalSoundPlayer.h"
#include "game/globals/GameGlobals.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/gestures/TouchLayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiText.h"

namespace game {
namespace {

void ShowObject(const fb::Ref<fb::Button>& button, bool visible) {
    if (fb::Button* b = button.get()) b->Object().SetActive(visible);
}

fb::TouchLayer* SceneTouchLayer(fb::Engine& engine) { return engine.FindComponent<fb::TouchLayer>(true); }

}  // namespace

const fb::TypeInfo& EndGamePanel::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<EndGamePanel>("EndGamePanel")
                                         .Field("MainPanelText", &EndGamePanel::MainPanelText)
                                         .Field("ButtonNextLevel", &EndGamePanel::ButtonNextLevel)
                                         .Field("ButtonPlayAgain", &EndGamePanel::ButtonPlayAgain)
                                         .Field("ButtonMainMenu", &EndGamePanel::ButtonMainMenu)
                                         .Field("ButtonExtraLife", &EndGamePanel::ButtonExtraLife)
                                         .Field("SuccessSound", &EndGamePanel::SuccessSound)
                                         .Field("FailSound", &EndGamePanel::FailSound)
                                         .Private("_originalTimeScale", &EndGamePanel::_originalTimeScale)
                                         .Private("_audioSource", &EndGamePanel::_audioSource)
                                         .Op("Hide", &EndGamePanel::Hide);
    return type;
}

void EndGamePanel::OnCreate() {
    // Read once at creation and handed to both OpenModal and CloseModal, so the two work with the
    // same stored value.
    _originalTimeScale = GetEngine().TimeScale();
    _audioSource = GlobalSound::InstanceSource();
}

void EndGamePanel::ShowLevelEnd(const std::string& displayText, int levelNumber, bool isLevelSuccessful, int) {
    PlayResultSound(isLevelSuccessful);
    // The next-level button needs a success on a numbered level that has a successor: level 0 and
    // MAX_LEVEL do not show it. The extra life is offered only after a failure, so the two never
    // appear together.
    ShowButtons(isLevelSuccessful && levelNumber >= 1 && levelNumber < GameGlobals::MAX_LEVEL, !isLevelSuccessful);
    Open(displayText);
}

void EndGamePanel::ShowSmashEnd(const std::string& displayText, bool isLevelSuccessful) {
    SetPlayAgainCaption("Play Again");
    PlayResultSound(isLevelSuccessful);
    ShowButtons(false, !isLevelSuccessful);
    Open(displayText);
}

void EndGamePanel::ShowEndlessEnd(const std::string& displayText, bool isLevelSuccessful) {
    // The same button serves both outcomes, so its caption is set on every showing; otherwise the
    // one from the previous run would remain.
    SetPlayAgainCaption(isLevelSuccessful ? "Next" : "Play Again");
    PlayResultSound(isLevelSuccessful);
    ShowButtons(false, !isLevelSuccessful);
    Open(displayText);
}

void EndGamePanel::Hide() {
    GameGlobals::CloseModal(*this, SceneTouchLayer(GetEngine()), _originalTimeScale);
    Object().SetActive(false);
}

void EndGamePanel::PlayResultSound(bool isLevelSuccessful) {
    GlobalSoundPlayer::PlaySound(_audioSource, isLevelSuccessful ? SuccessSound : FailSound);
}

// Sets both buttons each time, so nothing carries over from an earlier result. The play-again and
// main-menu buttons are not touched here.
void EndGamePanel::ShowButtons(bool showNextLevel, bool showExtraLife) {
    ShowObject(ButtonNextLevel, showNextLevel);
    ShowObject(ButtonExtraLife, showExtraLife);
}

void EndGamePanel::SetPlayAgainCaption(const char* caption) {
    fb::Button* button = ButtonPlayAgain.get();
    // The caption lives on a child object named "Text". If the button, that child or its text
    // component is missing, the caption is left as it is.
    fb::GameObject* holder = button ? button->Object().FindChild("Text") : nullptr;
    if (fb::UiText* text = holder ? holder->GetComponent<fb::UiText>() : nullptr) text->text = caption;
}

void EndGamePanel::Open(const std::string& displayText) {
    GameGlobals::OpenModal(*this, SceneTouchLayer(GetEngine()), _originalTimeScale);
    Object().SetActive(true);
    if (fb::UiText* text = MainPanelText.get()) text->text = displayText;
}

}  // namespace game
