/*
 * Makes the hidden dialog at start-up and shows it on a click. OnStart looks for the canvas first,
 * because the new dialog is hung under it. Only a dialog that holds a LeaderPanel is kept, so
 * before that, or after a failure, ButtonPressed does nothing.
 */
#include "game/scores/LeaderButton.h"

#include "game/scores/LeaderPanel.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"

namespace game {

const fb::TypeInfo& LeaderButton::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<LeaderButton>("LeaderButton")
                                         .Field("LeaderDialog", &LeaderButton::LeaderDialog)
                                         .Private("_mainCanvasInstance", &LeaderButton::_mainCanvasInstance)
                                         .Op("ButtonPressed", &LeaderButton::ButtonPressed);
    return type;
}

void LeaderButton::OnCreate() {
    if (fb::Button* b = GetComponent<fb::Button>()) {
        b->Clicked.Add(Lifetime(), [this](fb::Button&, const fb::EventArgs&) { ButtonPressed(); });
    }
}

void LeaderButton::OnStart() {
    fb::Engine& engine = GetEngine();
    for (fb::GameObject* root : engine.Roots()) {
        // The first root with a canvas wins, so with several of them the order of Roots() decides.
        if (root->GetComponent<fb::Canvas>()) {
            _mainCanvasInstance = root->Self();
            break;
        }
    }
    if (_leaderDialog || LeaderDialog.empty()) return;
    fb::GameObject* made = engine.Instantiate(LeaderDialog);
    if (!made) return;
    if (fb::GameObject* canvas = _mainCanvasInstance.get()) made->SetParent(canvas, false);
    LeaderPanel* panel = made->GetComponent<LeaderPanel>();
    // Without a LeaderPanel on its top object the copy could be neither shown nor hidden from
    // here, so it is destroyed rather than left in the scene.
    if (!panel) {
        engine.Destroy(made);
        return;
    }
    _leaderDialog = panel->Self<LeaderPanel>();
    panel->Hide();
}

void LeaderButton::ButtonPressed() {
    if (GetEngine().TimeScale() == 0) return;
    if (LeaderPanel* panel = _leaderDialog.get()) panel->Show();
}

}  // namespace game
