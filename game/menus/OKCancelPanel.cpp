/*
 * Runs a modal question from opening to answer. Creation connects the two buttons to the panel's
 * own handlers, and both of these hide it; what OK means is left to the owner's listener. Show and
 * Hide keep two things in step, the object's active state and its entry among the open modals, and
 * the keyboard is answered only while this panel is the top one.
 */
#include "game/menus/OKCancelPanel.h"

#include "game/globals/FrameKeys.h"
#include "game/globals/GameGlobals.h"
#include "game/menus/MenuObjects.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiText.h"

namespace game {

const fb::TypeInfo& OKCancelPanel::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<OKCancelPanel>("OKCancelPanel")
                                         .Field("PanelText", &OKCancelPanel::PanelText)
                                         .Field("OKButton", &OKCancelPanel::OKButton)
                                         .Field("CancelButton", &OKCancelPanel::CancelButton)
                                         .Private("_originalTimeScale", &OKCancelPanel::_originalTimeScale)
                                         .Op("Hide", &OKCancelPanel::Hide)
                                         .Op("OKPressed", &OKCancelPanel::OKPressed)
                                         .Op("CancelPressed", &OKCancelPanel::CancelPressed);
    return type;
}

void OKCancelPanel::OnCreate() {
    // The time scale at creation is the starting value; OpenModal and CloseModal are both handed
    // this same field.
    _originalTimeScale = GetEngine().TimeScale();
    if (fb::Button* ok = OKButton.get()) {
        ok->Clicked.Add(Lifetime(), [this](fb::Button&, const fb::EventArgs&) { OKPressed(); });
    }
    if (fb::Button* cancel = CancelButton.get()) {
        cancel->Clicked.Add(Lifetime(), [this](fb::Button&, const fb::EventArgs&) { CancelPressed(); });
    }
}

void OKCancelPanel::Show(const std::string& panelText) {
    if (fb::UiText* text = PanelText.get()) text->text = panelText;
    GameGlobals::OpenModal(*this, SceneTouchLayer(GetEngine()), _originalTimeScale);
    Object().SetActive(true);
}

void OKCancelPanel::Hide() {
    GameGlobals::CloseModal(*this, SceneTouchLayer(GetEngine()), _originalTimeScale);
    Object().SetActive(false);
}

// Both must hold: an active object that was never opened as a modal does not count as shown, nor
// does an open one under an inactive parent.
bool OKCancelPanel::IsShown() const { return Object().ActiveInHierarchy() && GameGlobals::IsModalOpen(*this); }

void OKCancelPanel::OnUpdate() {
    // With two panels open, one key press must not close both, so the lower one leaves the keys
    // alone.
    if (!GameGlobals::IsTopModal(*this)) return;
    fb::Engine& engine = GetEngine();
    if (TakeKey(engine, "escape")) {
        if (fb::Button* cancel = CancelButton.get()) {
            // Going through the button runs every listener on it, including CancelPressed from
            // OnCreate; the direct call below serves a panel without a Cancel button.
            cancel->Click();
        } else {
            CancelPressed();
        }
    } else if (TakeKey(engine, "return")) {
        if (fb::Button* ok = OKButton.get()) {
            ok->Click();  // the owner's listener too
        } else {
            OKPressed();
        }
    }
}

}  // namespace game
