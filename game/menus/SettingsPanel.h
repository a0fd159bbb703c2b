#pragma once
// The settings dialog: effects and music volume sliders with a live preview, the player's
// name, whether the last shot's ghost shows (GhostSetting, its own file), Apply and Cancel. Modal like every panel (GameGlobals::OpenModal). Apply keeps a name
// only when PlayerNameRule accepts it and the player file was saved; the settings file and
// the ghost's file are saved too. A refusal or a failed save keeps the dialog open and says why in StatusText.
// Cancel puts back the volumes and the ghost of the moment the dialog was shown, on the music too. While it
// is the panel opened last, Escape cancels and Return applies.

#include "game/globals/SettingsInfo.h"
#include "platform/core/Component.h"

namespace fb {
class AudioSource;
class Button;
class Slider;
class Toggle;
class TextInput;
class UiText;
}  // namespace fb

namespace game {

class SettingsPanel : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    fb::Ref<fb::UiText> SFXVolumeText;
    fb::Ref<fb::UiText> MusicVolumeText;
    fb::Ref<fb::Slider> SFXVolumeSlider;    // 0..1
    fb::Ref<fb::Slider> MusicVolumeSlider;  // 0..1
    fb::Ref<fb::Button> ApplyButton;
    fb::Ref<fb::Button> CancelButton;
    fb::Ref<fb::TextInput> NameInputField;
    fb::Ref<fb::Toggle> GhostToggle;  // on: the last shot's ghost shows while aiming
    fb::Ref<fb::UiText> StatusText;  // why Apply did not close the dialog; may be left empty

    void Show();
    // Closes without saving anything.
    void Hide();
    void SFXSlide(float value);
    void MusicSlide(float value);
    void ApplyPressed();
    void CancelPressed();

    // A slider value as a volume: value × 100, halves to the even neighbour.
    static int VolumeOf(float value);

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    void SetStatus(const std::string& text);
    void WriteVolumeLabels();
    void ApplyMusicVolume();

    float _originalTimeScale = 1;
    SettingsInfo _originalGameSettings;  // as the dialog was last shown
    bool _originalGhostShown = true;
    fb::Ref<fb::AudioSource> _musicAudioSource;
};

}  // namespace game
