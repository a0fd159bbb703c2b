/*
 * Edits the volumes directly in the shared GameGlobals::GameSettings while the dialog is open, so
 * a slider move takes effect before anything is saved. Show takes a copy of those settings and of
 * the ghost choice first, then fills the controls; slider events go through SFXSlide and
 * MusicSlide, which store the rounded volume and refresh the labels. The name and the ghost toggle
 * are read from their controls only when ApplyPressed runs. From there ApplyPressed saves and
 * CancelPressed restores the copies, and both end in Hide, which touches no settings itself.
 */
#include "game/menus/SettingsPanel.h"

#include <cfenv>
#include <cmath>
#include <string>

#include "game/audio/GlobalMusic.h"
#include "game/globals/FrameKeys.h"
#include "game/globals/GameGlobals.h"
#include "game/globals/GhostSetting.h"
#include "game/globals/PlayerNameRule.h"
#include "game/menus/MenuObjects.h"
#include "game/scores/SocialManagerFlags.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiText.h"

namespace game {

const fb::TypeInfo& SettingsPanel::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<SettingsPanel>("SettingsPanel")
                                         .Field("SFXVolumeText", &SettingsPanel::SFXVolumeText)
                                         .Field("MusicVolumeText", &SettingsPanel::MusicVolumeText)
                                         .Field("SFXVolumeSlider", &SettingsPanel::SFXVolumeSlider)
                                         .Field("MusicVolumeSlider", &SettingsPanel::MusicVolumeSlider)
                                         .Field("ApplyButton", &SettingsPanel::ApplyButton)
                                         .Field("CancelButton", &SettingsPanel::CancelButton)
                                         .Field("NameInputField", &SettingsPanel::NameInputField)
                                         .Field("StatusText", &SettingsPanel::StatusText)
                                         .Field("GhostToggle", &SettingsPanel::GhostToggle)
                                         .Private("_originalTimeScale", &SettingsPanel::_originalTimeScale)
                                         .Private("_originalGhostShown", &SettingsPanel::_originalGhostShown)
                                         .Private("_musicAudioSource", &SettingsPanel::_musicAudioSource)
                                         .Op("Show", &SettingsPanel::Show)
                                         .Op("Hide", &SettingsPanel::Hide)
                                         .Op("ApplyPressed", &SettingsPanel::ApplyPressed)
                                         .Op("CancelPressed", &SettingsPanel::CancelPressed);
    return type;
}

// Rounds instead of truncating so that a volume survives the trip through a slider: 70 becomes
// 0.7f, which times 100 is about 69.999999, and comes back as 70 where a plain cast would give 69.
// Exact halves go to the even side: 0.125 gives 12.5 and so 12, 0.375 gives 37.5 and so 38.
int SettingsPanel::VolumeOf(float value) {
    // nearbyint follows the rounding mode, which is to-nearest-even unless someone changed it.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const int v = static_cast<int>(std::nearbyint(static_cast<double>(value) * 100.0));
    // The rounding mode belongs to the whole thread, so the caller's mode has to be put back
    // before returning.
    std::fesetround(saved);
    return v;
}

void SettingsPanel::OnCreate() {
    // Read once here and not in Show; OpenModal and CloseModal are both handed this same value.
    _originalTimeScale = GetEngine().TimeScale();
    if (fb::Slider* s = SFXVolumeSlider.get()) {
        s->ValueChanged.Add(Lifetime(), [this](fb::Slider&, const fb::SliderChangedArgs& a) { SFXSlide(a.value); });
    }
    if (fb::Slider* s = MusicVolumeSlider.get()) {
        s->ValueChanged.Add(Lifetime(), [this](fb::Slider&, const fb::SliderChangedArgs& a) { MusicSlide(a.value); });
    }
    if (fb::Button* b = ApplyButton.get()) {
        b->Clicked.Add(Lifetime(), [this](fb::Button&, const fb::EventArgs&) { ApplyPressed(); });
    }
    if (fb::Button* b = CancelButton.get()) {
        b->Clicked.Add(Lifetime(), [this](fb::Button&, const fb::EventArgs&) { CancelPressed(); });
    }
}

void SettingsPanel::Show() {
    GameGlobals::OpenModal(*this, SceneTouchLayer(GetEngine()), _originalTimeScale);
    Object().SetActive(true);
    SetStatus("");
    // The copy must come before the sliders are set, because SetValue can notify SFXSlide or
    // MusicSlide, and those write into GameSettings. Filling the sliders from the copy keeps the
    // first one's event from influencing what the second one shows.
    _originalGameSettings = GameGlobals::GameSettings.Clone();
    const SettingsInfo shown = _originalGameSettings;
    if (fb::Slider* s = SFXVolumeSlider.get()) s->SetValue(static_cast<float>(shown.SFXVolume) / 100.0f);
    if (fb::Slider* s = MusicVolumeSlider.get()) s->SetValue(static_cast<float>(shown.MusicVolume) / 100.0f);
    // A slider already at its value notifies nothing; the labels must still show the volumes.
    WriteVolumeLabels();
    if (fb::TextInput* name = NameInputField.get()) name->SetText(GameGlobals::PlayerData.PlayerName);
    // Read again at each showing, so Cancel returns to the choice in force when this dialog
    // opened.
    _originalGhostShown = GhostSetting::Shown(GetEngine().Config().dataDir);
    if (fb::Toggle* ghost = GhostToggle.get()) ghost->SetIsOn(_originalGhostShown);
}

void SettingsPanel::Hide() {
    GameGlobals::CloseModal(*this, SceneTouchLayer(GetEngine()), _originalTimeScale);
    Object().SetActive(false);
}

void SettingsPanel::SFXSlide(float value) {
    GameGlobals::GameSettings.SFXVolume = VolumeOf(value);
    WriteVolumeLabels();
}

// Unlike the effects slider, this one also pushes the new volume to the playing music, so the
// change is heard while dragging.
void SettingsPanel::MusicSlide(float value) {
    GameGlobals::GameSettings.MusicVolume = VolumeOf(value);
    WriteVolumeLabels();
    ApplyMusicVolume();
}

// Works through three saves in order: player, settings, ghost. The first failure returns before
// Hide, and saves already done are not undone; pressing Apply again runs the whole sequence from
// the name check.
void SettingsPanel::ApplyPressed() {
    const fb::TextInput* field = NameInputField.get();
    // Without an input field the current name stands in, so it still has to pass the check below.
    const std::string name = field ? field->text : GameGlobals::PlayerData.PlayerName;
    const PlayerNameRule::Verdict verdict = PlayerNameRule::Check(name);
    if (verdict != PlayerNameRule::Verdict::Accepted) {
        SetStatus(PlayerNameRule::Explain(verdict));
        return;
    }
    // The record takes the name only once it is in the file.
    const std::string previous = GameGlobals::PlayerData.PlayerName;
    // SavePlayerInfo takes no argument, so the new name has to be in PlayerData before the call;
    // the failure branch puts the previous one back.
    GameGlobals::PlayerData.PlayerName = name;
    if (!GameGlobals::SavePlayerInfo()) {
        GameGlobals::PlayerData.PlayerName = previous;
        SetStatus("Could not save your name. Please try again.");
        return;
    }
    // Raised as soon as the name is saved, so it stays set even when one of the later saves fails.
    SocialManagerFlags::Synchronise_UserName = true;
    if (!GameGlobals::SaveSettingsInfo()) {
        SetStatus("Could not save the settings. Please try again.");
        return;
    }
    if (const fb::Toggle* ghost = GhostToggle.get()) {
        std::string error;
        if (!GhostSetting::Keep(GetEngine().Config().dataDir, ghost->isOn, error)) {
            // The detailed error goes to the log only; the player sees the general message.
            fb::Log::Line("cannot keep the shot ghost setting: " + error);
            SetStatus("Could not save the settings. Please try again.");
            return;
        }
    }
    Hide();
}

void SettingsPanel::CancelPressed() {
    GameGlobals::GameSettings = _originalGameSettings.Clone();
    GhostSetting::Set(GetEngine().Config().dataDir, _originalGhostShown);
    // Has to follow the restore above, since it reads the volume from GameSettings. The sliders
    // and the name field are left as they are, because Show fills them again.
    ApplyMusicVolume();
    Hide();
}

void SettingsPanel::OnUpdate() {
    // Tested before either key is asked for, so a panel lying under another one does not react to
    // keys meant for the upper one.
    if (!GameGlobals::IsTopModal(*this)) return;
    fb::Engine& engine = GetEngine();
    // At most one of the two acts in a frame; with both pressed, Escape wins and nothing is
    // applied.
    if (TakeKey(engine, "escape")) {
        CancelPressed();
    } else if (TakeKey(engine, "return")) {
        ApplyPressed();
    }
}

void SettingsPanel::SetStatus(const std::string& text) {
    if (fb::UiText* status = StatusText.get()) status->text = text;
}

// The labels are written from the stored whole numbers, not from the slider positions, so they
// show exactly what Apply would save.
void SettingsPanel::WriteVolumeLabels() {
    if (fb::UiText* t = SFXVolumeText.get()) t->text = std::to_string(GameGlobals::GameSettings.SFXVolume);
    if (fb::UiText* t = MusicVolumeText.get()) t->text = std::to_string(GameGlobals::GameSettings.MusicVolume);
}

void SettingsPanel::ApplyMusicVolume() {
    // Looked up on first need and again whenever the reference is empty; with no music source the
    // volume is simply kept in the settings.
    if (!_musicAudioSource) _musicAudioSource = GlobalMusic::InstanceSource();
    if (fb::AudioSource* music = _musicAudioSource.get()) {
        music->volume = static_cast<float>(GameGlobals::GameSettings.MusicVolume) / 100.0f;
    }
}

}  // namespace game
