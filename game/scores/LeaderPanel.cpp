/*
 * Runs the leaderboard dialog: opening it or turning a board's toggle on sets the title and web
 * line, shows the busy picture and asks SocialManager for rows to hang under this panel's object.
 * SocialManager later adds those rows and switches the busy picture off. Show and Hide go
 * together, as they open and close the same modal entry with the time scale kept since OnCreate.
 */
#include "game/scores/LeaderPanel.h"

#include "game/globals/FrameKeys.h"
#include "game/globals/GameGlobals.h"
#include "game/scores/ScoreCodes.h"
#include "game/scores/SocialManager.h"
#include "platform/backend/ServiceClient.h"
#include "platform/core/Engine.h"
#include "platform/gestures/TouchLayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiText.h"

namespace game {

namespace {
fb::Component* TouchLayerOf(fb::Engine& engine) { return engine.FindComponent<fb::TouchLayer>(true); }
}  // namespace

const fb::TypeInfo& LeaderPanel::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<LeaderPanel>("LeaderPanel")
                                         .Field("TitleText", &LeaderPanel::TitleText)
                                         .Field("OKButton", &LeaderPanel::OKButton)
                                         .Field("ProgressImage", &LeaderPanel::ProgressImage)
                                         .Field("LeaderBoardEntryTemplate", &LeaderPanel::LeaderBoardEntryTemplate)
                                         .Field("DistanceToggle", &LeaderPanel::DistanceToggle)
                                         .Field("BatSmashToggle", &LeaderPanel::BatSmashToggle)
                                         .Field("WebAddressText", &LeaderPanel::WebAddressText)
                                         .Private("_originalTimeScale", &LeaderPanel::_originalTimeScale)
                                         .Op("Show", &LeaderPanel::Show)
                                         .Op("Hide", &LeaderPanel::Hide)
                                         .Op("OKPressed", &LeaderPanel::OKPressed);
    return type;
}

void LeaderPanel::OnCreate() {
    // Read here and not in Show: a panel opened over a paused game would otherwise keep the
    // stopped scale and bring it back on closing.
    _originalTimeScale = GetEngine().TimeScale();
    if (fb::Button* b = OKButton.get()) {
        b->Clicked.Add(Lifetime(), [this](fb::Button&, const fb::EventArgs&) { OKPressed(); });
    }
    if (fb::Toggle* t = DistanceToggle.get()) {
        t->ValueChanged.Add(Lifetime(), [this](fb::Toggle&, const fb::ToggleChangedArgs& a) { DistanceToggleChanged(a.isOn); });
    }
    if (fb::Toggle* t = BatSmashToggle.get()) {
        t->ValueChanged.Add(Lifetime(), [this](fb::Toggle&, const fb::ToggleChangedArgs& a) { BatSmashToggleChanged(a.isOn); });
    }
}

void LeaderPanel::Show() {
    if (fb::GameObject* busy = ProgressImage.get()) busy->SetActive(true);
    GameGlobals::OpenModal(*this, TouchLayerOf(GetEngine()), _originalTimeScale);
    // Active before the query starts, since SocialManager drops an answer whose parent object is
    // not active.
    Object().SetActive(true);
    // Opening changes no toggle, so the handler is called by hand. Without a distance toggle the
    // distance board is taken.
    const fb::Toggle* distance = DistanceToggle.get();
    if (!distance || distance->isOn) {
        DistanceToggleChanged(true);
    } else {
        BatSmashToggleChanged(true);
    }
}

void LeaderPanel::OnUpdate() {
    if (!GameGlobals::IsTopModal(*this)) return;
    fb::Engine& engine = GetEngine();
    if (TakeKey(engine, "escape") || TakeKey(engine, "return")) {
        if (fb::Button* ok = OKButton.get()) {
            // Goes through the button, so its Clicked handler from OnCreate does the closing.
            ok->Click();
        } else {
            OKPressed();
        }
    }
}

// A running query is not cancelled: its answer finds the panel inactive, or a newer query after
// reopening, and is dropped.
void LeaderPanel::Hide() {
    GameGlobals::CloseModal(*this, TouchLayerOf(GetEngine()), _originalTimeScale);
    Object().SetActive(false);
}

// A miss is not kept, so the next call searches again.
SocialManager* LeaderPanel::GetSocialManager() {
    if (!_socialManager) {
        fb::GameObject* holder = GetEngine().FindAny("SocialManager");
        if (SocialManager* found = holder ? holder->GetComponent<SocialManager>() : nullptr) {
            _socialManager = found->Self<SocialManager>();
        }
    }
    return _socialManager.get();
}

void LeaderPanel::DistanceToggleChanged(bool isChecked) {
    // Switching boards turns one toggle off and the other on; answering both would start two
    // queries.
    if (!isChecked) return;
    if (fb::UiText* t = TitleText.get()) t->text = DISTANCE_TITLE;
    ShowWebAddress(fb::ScoreCodes::SHORT_DISTANCE_LEADER);
    if (fb::GameObject* busy = ProgressImage.get()) busy->SetActive(true);
    if (SocialManager* social = GetSocialManager()) {
        social->GetDistanceLeaderboard(&Object(), LeaderBoardEntryTemplate, ProgressImage.get());
    } else {
        // Needs no manager: it shows the message row and takes away the busy picture just switched
        // on, which would otherwise stay.
        SocialManager::ShowUnavailable(GetEngine(), &Object(), LeaderBoardEntryTemplate, ProgressImage.get());
    }
}

void LeaderPanel::BatSmashToggleChanged(bool isChecked) {
    if (!isChecked) return;
    if (fb::UiText* t = TitleText.get()) t->text = BAT_SMASH_TITLE;
    ShowWebAddress(fb::ScoreCodes::SHORT_SMASH_LEADER);
    if (fb::GameObject* busy = ProgressImage.get()) busy->SetActive(true);
    // Both boards pass the same parent object, so after a quick switch the later query wins.
    if (SocialManager* social = GetSocialManager()) {
        social->GetBatSmashLeaderboard(&Object(), LeaderBoardEntryTemplate, ProgressImage.get());
    } else {
        SocialManager::ShowUnavailable(GetEngine(), &Object(), LeaderBoardEntryTemplate, ProgressImage.get());
    }
}

void LeaderPanel::ShowWebAddress(std::string_view board) {
    fb::UiText* line = WebAddressText.get();
    if (!line) return;
    const SocialManager* social = GetSocialManager();
    // No manager, no client and an empty address all end the same way, with the line cleared and
    // hidden.
    const fb::backend::ServiceClient* client = social ? social->Client() : nullptr;
    const std::string address = client ? client->WebAddress(std::string(board)) : std::string();
    // Shown as it stands: the label reads no markup in it.
    line->richText = false;
    line->text = address.empty() ? std::string() : WEB_ADDRESS_TEXT + address;
    line->Object().SetActive(!address.empty());
}

}  // namespace game
