/*
 * Opens a pause panel when the window loses focus and closes it on the resume button, Escape or
 * Return. Whether it is open is not stored here but asked of GameGlobals' modal bookkeeping, which
 * Show and Hide keep in step with the object's active state. The time scale saved by Show is what
 * Hide hands back.
 */
#include "game/level/PausePanel.h"

#include "game/globals/FrameKeys.h"
#include "game/globals/GameGlobals.h"
#include "game/menus/MenuObjects.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"

namespace game {

const fb::TypeInfo& PausePanel::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<PausePanel>("PausePanel")
                                         .Field("ResumeButton", &PausePanel::ResumeButton)
                                         .Private("_pausedTimeScale", &PausePanel::_pausedTimeScale)
                                         .Op("Show", &PausePanel::Show)
                                         .Op("Hide", &PausePanel::Hide);
    return type;
}

void PausePanel::OnCreate() {
    if (fb::Button* resume = ResumeButton.get()) {
        resume->Clicked.Add(Lifetime(), [this](fb::Button&, const fb::EventArgs&) { Hide(); });
    }
    // Listens to the engine itself, because the object is inactive while the panel is shut and
    // must still be opened from there.
    GetEngine().WindowChanged.Add(Lifetime(), [this](fb::Engine&, const fb::WindowStatusArgs& args) {
        WindowChanged(args);
    });
}

void PausePanel::WindowChanged(const fb::WindowStatusArgs& args) {
    // Only losing the focus opens it; getting it back is left to the player.
    if (args.before.focused && !args.now.focused) Show();
}

void PausePanel::Show() {
    fb::Engine& engine = GetEngine();
    // A time scale of 0 is refused because it would be saved as the scale to return to, and Hide
    // would then leave the game standing still.
    if (IsShown() || GameGlobals::IsModalOpen() || engine.TimeScale() == 0) return;
    _pausedTimeScale = engine.TimeScale();
    GameGlobals::OpenModal(*this, SceneTouchLayer(engine), _pausedTimeScale);
    Object().SetActive(true);
}

void PausePanel::Hide() {
    // Closing a panel that is not open would set the time scale back without a pause to end.
    if (GameGlobals::IsModalOpen(*this)) GameGlobals::CloseModal(*this, SceneTouchLayer(GetEngine()), _pausedTimeScale);
    // Done even when the panel was not open, so Hide can also be used just to put the object away.
    Object().SetActive(false);
}

bool PausePanel::IsShown() const { return GameGlobals::IsModalOpen(*this); }

void PausePanel::OnUpdate() {
    // With another panel on top, the keys belong to that one.
    if (!GameGlobals::IsTopModal(*this)) return;
    fb::Engine& engine = GetEngine();
    if (TakeKey(engine, "escape") || TakeKey(engine, "return")) {
        if (fb::Button* resume = ResumeButton.get()) {
            // Goes through the button, whose Clicked handler calls Hide, so key and mouse take the
            // same path. Without a button the panel can still be closed by key.
            resume->Click();
        } else {
            Hide();
        }
    }
}

}  // namespace game
