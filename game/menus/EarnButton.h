#pragma once
// A UI button that pays 100 of the main currency for watching a rewarded advert.
// It polls the advert service every CheckFrequency seconds of the game clock (the
// scaled time, so a pause counts for nothing), offers no advert for MaxAdFrequency
// seconds after one was shown, and pays whatever the advert's result.
//
// The poll's verdict is shared by every earn button for the whole run; each button
// shows it (ReadyImage or NotReadyImage) at its start-up and at every step, so two
// buttons never disagree. Each shown advert pays at most once, even when its
// result comes twice or after the scene (and this button) has gone.
//
// Presses while the game is paused are ignored, except on the pausing panel itself
// (the end-of-run panel) while no other panel is open over it; such a button gets
// no steps while it shows, so it polls as the panel opens.
//
// A paid reward shows the RewardToast ("+100 coins") on whatever scene is showing then.

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"

namespace game {

class EarnButton : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    static constexpr float CheckFrequency = 15.0f;
    static constexpr float MaxAdFrequency = 300.0f;
    static constexpr int Reward = 100;
    static constexpr const char* NoAdsText = "No Ads available. Try later.";

    fb::Ref<fb::GameObject> ReadyImage;
    fb::Ref<fb::GameObject> NotReadyImage;
    fb::ClipRef PickUpSound;
    fb::TemplateRef SceneMessageTextObject;
    fb::TemplateRef RewardToast;  // may be left empty

    void ButtonPressed();

    // The shared state as a fresh application has it (tests start each case so).
    static void ResetSharedState();
    static bool SharedVerdict() { return _isAdReady; }
    static float LastAdDisplay() { return _lastAdDisplay; }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnEnabled() override;
    void OnStep() override;

private:
    void Poll();
    bool OnTopModalPanel() const;
    void HandleAdReady();
    void ShowNoAdsMessage();

    fb::Ref<fb::GameObject> _mainCanvasInstance;
    fb::Ref<fb::AudioSource> _audioSource;
    bool _showsReady = false;  // which image this button shows now

    static inline float _lastCheck = 0;
    static inline float _lastAdDisplay = 0;
    static inline bool _isAdReady = false;
};

}  // namespace game
