#include "game/menus/EarnButton.h"

#include <memory>
#include <string>

#include "game/audio/GlobalSound.h"
#include "game/audio/GlobalSoundPlayer.h"
#include "game/globals/GameGlobals.h"
#include "game/menus/Toast.h"
#include "platform/ads/AdService.h"
#include "platform/base/Log.h"
#include "platform/base/Math.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiText.h"

namespace game {
namespace {

fb::AdService* Ads(fb::Engine& engine) { return engine.GetSystem<fb::AdService>(); }

// The canvas the button sits on, else the scene's first one.
fb::GameObject* FindCanvas(fb::GameObject& from, fb::Engine& engine) {
    for (fb::GameObject* o = &from; o; o = o->Parent()) {
        if (o->GetComponent<fb::Canvas>()) return o;
    }
    fb::Canvas* any = engine.FindComponent<fb::Canvas>();
    return any ? &any->Object() : nullptr;
}

// Pays for one shown advert. Holds only values and handles, so it is safe after the
// button and its scene are gone; a second call for the same advert pays nothing.
fb::AdResultCallback Payment(fb::ClipRef clip, fb::Ref<fb::AudioSource> source, fb::TemplateRef toast) {
    auto paid = std::make_shared<bool>(false);
    return [clip = std::move(clip), source = std::move(source), toast = std::move(toast), paid](fb::AdResult) {
        if (*paid) return;
        *paid = true;
        GameGlobals::PlayerData.MainCurrency = fb::SaturatingAdd(GameGlobals::PlayerData.MainCurrency, EarnButton::Reward);
        // Saved first: the reward must not hang on the sound.
        if (!GameGlobals::SavePlayerInfo()) {
            fb::Log::Line("the advert's reward is kept in memory only: the player file was not saved");
        }
        fb::Ref<fb::AudioSource> to = source ? source : GlobalSound::InstanceSource();
        GlobalSoundPlayer::PlaySound(to, clip);
        Toast::Show(fb::Engine::Current(), toast, "+" + std::to_string(EarnButton::Reward) + " coins");
    };
}

}  // namespace

const fb::TypeInfo& EarnButton::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<EarnButton>("EarnButton")
                                         .Field("ReadyImage", &EarnButton::ReadyImage)
                                         .Field("NotReadyImage", &EarnButton::NotReadyImage)
                                         .Field("PickUpSound", &EarnButton::PickUpSound)
                                         .Field("SceneMessageTextObject", &EarnButton::SceneMessageTextObject)
                                         .Field("RewardToast", &EarnButton::RewardToast)
                                         .Private("_mainCanvasInstance", &EarnButton::_mainCanvasInstance)
                                         .Private("_audioSource", &EarnButton::_audioSource)
                                         .Private("_showsReady", &EarnButton::_showsReady)
                                         .Op("ButtonPressed", &EarnButton::ButtonPressed);
    return type;
}

void EarnButton::ResetSharedState() {
    _lastCheck = 0;
    _lastAdDisplay = 0;
    _isAdReady = false;
}

void EarnButton::OnCreate() {
    if (fb::Button* button = GetComponent<fb::Button>()) {
        button->Clicked.Add(Lifetime(), [this](fb::Button&, const fb::EventArgs&) { ButtonPressed(); });
    }
}

void EarnButton::OnStart() {
    if (fb::GameObject* canvas = FindCanvas(Object(), GetEngine())) _mainCanvasInstance = canvas->Self();
    _audioSource = GlobalSound::InstanceSource();
    HandleAdReady();
}

// A button on a pausing panel gets no steps while it shows, so it polls as the
// panel opens (by the same clock and pace); any button shows the current verdict.
void EarnButton::OnEnabled() {
    if (OnTopModalPanel()) Poll();
    HandleAdReady();
}

bool EarnButton::OnTopModalPanel() const {
    for (const fb::GameObject* o = &Object(); o; o = o->Parent()) {
        for (const auto& c : o->Components()) {
            if (GameGlobals::IsTopModal(*c)) return true;
        }
    }
    return false;
}

void EarnButton::OnStep() {
    Poll();
    // Another button's poll or press changed the verdict: follow it.
    if (_showsReady != _isAdReady) HandleAdReady();
}

void EarnButton::Poll() {
    const float now = Time().Now();
    if (now - _lastCheck > CheckFrequency || _lastCheck == 0) {
        _lastCheck = now;
        if (now - _lastAdDisplay > MaxAdFrequency || _lastAdDisplay == 0) {
            fb::AdService* ads = Ads(GetEngine());
            _isAdReady = ads && ads->IsReady();
        } else {
            _isAdReady = false;
        }
    }
}

void EarnButton::HandleAdReady() {
    _showsReady = _isAdReady;
    if (fb::GameObject* ready = ReadyImage.get()) ready->SetActive(_isAdReady);
    if (fb::GameObject* notReady = NotReadyImage.get()) notReady->SetActive(!_isAdReady);
}

void EarnButton::ButtonPressed() {
    fb::Engine& engine = GetEngine();
    if (engine.TimeScale() == 0 && !OnTopModalPanel()) return;
    fb::AdService* ads = Ads(engine);
    if (_isAdReady && ads && ads->IsReady()) {
        ads->Show(Payment(PickUpSound, _audioSource, RewardToast));
        _lastAdDisplay = Time().Now();
        _isAdReady = false;
        HandleAdReady();
    } else {
        ShowNoAdsMessage();
    }
}

void EarnButton::ShowNoAdsMessage() {
    if (!SceneMessageTextObject) return;
    // In the toasts' place: the newest word is the one that shows.
    Toast::Clear(GetEngine());
    fb::GameObject* message = GetEngine().Instantiate(SceneMessageTextObject);
    if (!message) return;
    if (fb::GameObject* canvas = _mainCanvasInstance.get()) message->SetParent(canvas, false);
    if (fb::UiText* text = message->GetComponentInChildren<fb::UiText>(true)) text->SetText(NoAdsText);
}

}  // namespace game
