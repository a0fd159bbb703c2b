/*
 * Drives a test bench around one ball. OnStart subscribes to the ball's events and wires the
 * power-up buttons; each event handler raises its counter and redraws the counts label. Damage and
 * the portal also go through TakeBallAway, which hides the ball and schedules Respawn after
 * RespawnDelay. OnUpdate separately rewrites the state label from the ball's current values. The
 * ball, labels, buttons and spawn point are references that may be empty, so each use checks them
 * first.
 */
#include "game/labs/BallLabManager.h"

#include <cstdio>

#include "game/ball/Ball.h"
#include "game/globals/GameGlobals.h"
#include "platform/core/Engine.h"
#include "platform/physics/RigidBody2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiText.h"

namespace game {

const fb::TypeInfo& BallLabManager::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<BallLabManager>("BallLabManager")
                                         .Field("BallObject", &BallLabManager::BallObject)
                                         .Field("SpawnPoint", &BallLabManager::SpawnPoint)
                                         .Field("CountsText", &BallLabManager::CountsText)
                                         .Field("StateText", &BallLabManager::StateText)
                                         .Field("NormalButton", &BallLabManager::NormalButton)
                                         .Field("FireButton", &BallLabManager::FireButton)
                                         .Field("SpikeButton", &BallLabManager::SpikeButton)
                                         .Field("ElectricButton", &BallLabManager::ElectricButton)
                                         .Field("RespawnDelay", &BallLabManager::RespawnDelay)
                                         .Private("_fired", &BallLabManager::_fired)
                                         .Private("_damaged", &BallLabManager::_damaged)
                                         .Private("_inPortal", &BallLabManager::_inPortal)
                                         .Private("_monsterKills", &BallLabManager::_monsterKills)
                                         .Op("Respawn", &BallLabManager::Respawn);
    return type;
}

void BallLabManager::OnStart() {
    // Without a ball nothing is subscribed, no button is wired and the counts label is not
    // written.
    Ball* ball = BallObject.get();
    if (!ball) return;
    ball->BallFired.Add(Lifetime(), [this](Ball&, const fb::EventArgs&) {
        ++_fired;
        ShowCounts();
    });
    ball->BallDamaged.Add(Lifetime(), [this](Ball&, const fb::EventArgs&) {
        ++_damaged;
        ShowCounts();
        TakeBallAway();
    });
    ball->BallInPortal.Add(Lifetime(), [this](Ball&, const fb::EventArgs&) {
        ++_inPortal;
        ShowCounts();
        TakeBallAway();
    });
    ball->BallMonsterKill.Add(Lifetime(), [this](Ball&, const fb::EventArgs&) {
        ++_monsterKills;
        ShowCounts();
    });
    // The click handler captures the member pointer by value and looks the ball up again at each
    // click, so it does not depend on the local `ball` pointer or on wire's parameters, which are
    // gone by then. A missing button is skipped.
    auto wire = [this](const fb::Ref<fb::Button>& button, void (Ball::*activate)()) {
        if (fb::Button* b = button.get()) {
            b->Clicked.Add(Lifetime(), [this, activate](fb::Button&, const fb::EventArgs&) {
                if (Ball* target = BallObject.get()) (target->*activate)();
            });
        }
    };
    wire(NormalButton, &Ball::ActivateStateNormal);
    wire(FireButton, &Ball::ActivateStateFireball);
    wire(SpikeButton, &Ball::ActivateStateSpikeball);
    wire(ElectricButton, &Ball::ActivateStateElectricball);
    if (GameGlobals::PlayerData.ShowHand) {
        if (fb::GameObject* hand = ball->HandObject.get()) hand->SetActive(true);
    }
    ShowCounts();
}

void BallLabManager::OnUpdate() {
    fb::UiText* label = StateText.get();
    Ball* ball = BallObject.get();
    if (!label || !ball) return;
    static const char* const names[] = {"Normal", "Fire", "Spike", "Electric"};
    const int state = static_cast<int>(ball->BallState());
    // The names follow the numeric order of the ball's states, so a reordered or added state must
    // be matched in the table. A value outside 0 to 3 shows "?" instead of reading past the array.
    std::string text = std::string("State: ") + (state >= 0 && state < 4 ? names[state] : "?");
    // A remaining time of -1 means there is no countdown to show; 3.5 adds " (3.5 s)".
    if (ball->ReminingTime() != -1) {
        char left[32];
        std::snprintf(left, sizeof left, " (%.1f s)", ball->ReminingTime());
        text += left;
    }
    text += ball->IsGrounded() ? "   grounded" : "   in the air";
    label->SetText(text);
}

void BallLabManager::TakeBallAway() {
    if (Ball* ball = BallObject.get()) ball->Object().SetActive(false);
    // The method is named by a string, which has to match the "Respawn" operation registered in
    // StaticType; renaming one means renaming the other.
    Invoke("Respawn", RespawnDelay);
}

void BallLabManager::Respawn() {
    Ball* ball = BallObject.get();
    if (!ball) return;
    fb::GameObject& o = ball->Object();
    // The ball is moved and turned upright while still hidden, so it does not appear where it was
    // lost. Without a spawn point it comes back in place.
    if (fb::GameObject* spawn = SpawnPoint.get()) o.SetPosition(spawn->Position());
    o.SetRotation(0);
    o.SetActive(true);
    if (auto* body = o.GetComponent<fb::RigidBody2D>()) {
        // Clears any motion left from before the ball was taken away, so it does not fly off from
        // the spawn point.
        body->SetVelocity({0, 0});
        body->SetAngularVelocity(0);
    }
}

void BallLabManager::ShowCounts() {
    if (fb::UiText* label = CountsText.get()) {
        label->SetText("Fired " + std::to_string(_fired) + "    Damaged " + std::to_string(_damaged) + "    Portal " +
                       std::to_string(_inPortal) + "    Kills " + std::to_string(_monsterKills));
    }
}

}  // namespace game
