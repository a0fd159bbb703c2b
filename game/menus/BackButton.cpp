/*
 * Leads the player out of a scene, asking first when a dialog is wanted and could be built. On
 * creation it hooks the click of the button on its object and builds the dialog hidden. A click or
 * Escape runs ButtonPressed, which shows the dialog or goes straight to OKPressed; the dialog's OK
 * button ends in the same OKPressed, which loads the target scene.
 */
#include "game/menus/BackButton.h"

#include "game/globals/FrameKeys.h"
#include "game/globals/GameGlobals.h"
#include "game/menus/MenuObjects.h"
#include "game/menus/OKCancelPanel.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"

namespace game {

const fb::TypeInfo& BackButton::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<BackButton>("BackButton")
                                         .Field("MainCanvas", &BackButton::MainCanvas)
                                         .Field("NavigationTarget", &BackButton::NavigationTarget)
                                         .Field("ShowDialog", &BackButton::ShowDialog)
                                         .Field("OKCancelDialog", &BackButton::OKCancelDialog)
                                         .Field("Question", &BackButton::Question)
                                         .Private("_okCancelDialog", &BackButton::_okCancelDialog)
                                         .Op("ButtonPressed", &BackButton::ButtonPressed)
                                         .Op("OKPressed", &BackButton::OKPressed);
    return type;
}

void BackButton::OnCreate() {
    if (fb::Button* button = GetComponent<fb::Button>()) {
        button->Clicked.Add(Lifetime(), [this](fb::Button&, const fb::EventArgs&) { ButtonPressed(); });
    }
    if (OKCancelDialog.empty() || _okCancelDialog) return;
    fb::GameObject* canvas = MainCanvas.get();
    if (!canvas) {
        // A button inside a template cannot name the scene's canvas: use its own.
        fb::Canvas* own = fb::Canvas::RootOf(Object());
        canvas = own ? &own->Object() : nullptr;
    }
    if (OKCancelPanel* dialog = CreateDialog<OKCancelPanel>(GetEngine(), OKCancelDialog, canvas)) {
        _okCancelDialog = dialog->Self<OKCancelPanel>();
        if (fb::Button* ok = dialog->OKButton.get()) {
            ok->Clicked.Add(Lifetime(), [this](fb::Button&, const fb::EventArgs&) { OKPressed(); });
        }
        dialog->Hide();
    }
}

void BackButton::ButtonPressed() {
    if (GetEngine().TimeScale() == 0) return;
    OKCancelPanel* dialog = _okCancelDialog.get();
    // ShowDialog is read at each press, so it may be changed after creation. With no dialog at
    // hand the press leaves at once instead of doing nothing.
    if (!ShowDialog || !dialog) {
        OKPressed();
        return;
    }
    // Saving comes before the question, so it happens whichever answer follows.
    GameGlobals::SavePlayerInfo();
    dialog->Show(Question);
}

// Unlike ButtonPressed this has no pause check: the dialog's OK arrives while a panel is open,
// when the time scale can be 0.
void BackButton::OKPressed() { GameGlobals::LoadSceneThroughLoader(NavigationTarget); }

void BackButton::OnUpdate() {
    fb::Engine& engine = GetEngine();
    // Under an open panel Escape is the panel's.
    if (GameGlobals::IsModalOpen() || engine.TimeScale() == 0) return;
    if (TakeKey(engine, "escape")) ButtonPressed();
}

}  // namespace game
