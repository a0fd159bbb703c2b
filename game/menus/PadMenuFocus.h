#pragma once
// Walking a menu or a dialog with the gamepad: the d-pad moves a highlight from button to
// button, A presses the highlighted one as a tap would (a toggle flips); left and right move
// a highlighted slider by SLIDER_STEP. The targets are the UI buttons, toggles and sliders a
// tap at their centre would reach (so an open dialog's blocker keeps the menu under it out) and,
// while no panel is open, the world buttons (MainMenuButton and its tiles) whose collider is
// on and whom no UI covers. The first d-pad press only shows the highlight, on the first
// target in reading order (top row first, then left to right); a press moves it to the
// nearest target in that direction. A pointer going down hides it, as a mouse or finger
// player never needs it. When the highlighted target goes (a dialog opened over it), the
// highlight moves to the first target that is left, and back when the dialog closes.
//
// While it has targets it claims the d-pad (and A, while the highlight shows) for the frame,
// so the ball in the same scene leaves them alone (InputState::ClaimPadForMenu).
//
// OnlyUnderPanels: for a level, where the d-pad aims the ball: only an open panel
// (GameGlobals::IsModalOpen) is walked, and nothing is claimed while none is.
//
// Highlight: a template whose root carries its own Canvas (drawn above the scene's) and
// whose child "Frame" is a RectTransform laid over the target's rectangle, grown by
// Margin canvas units on every side; nothing in it should be a ray-cast target.

#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/UiRect.h"

namespace game {

class PadMenuFocus : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    static constexpr float SLIDER_STEP = 0.1f;

    fb::TemplateRef Highlight;
    float Margin = 6;
    bool OnlyUnderPanels = false;

    struct Target {
        fb::Ref<fb::GameObject> object;
        fb::UiRect screen;  // pixels
    };
    // What can be walked to now, in reading order.
    std::vector<Target> Targets();
    // The target a d-pad press in `direction` (screen, y up) moves to from `from`; -1 for none.
    static int Next(const std::vector<Target>& targets, const fb::UiRect& from, fb::Vec2 direction);
    // Presses the highlighted target; false when nothing is highlighted.
    bool PressFocused();
    fb::GameObject* Focused() const { return _shown ? _focus.get() : nullptr; }

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    void Show(const Target& target);
    void Hide();

    fb::Ref<fb::GameObject> _focus;
    bool _shown = false;
    fb::Ref<fb::GameObject> _highlight;
    // Where the highlight was before each dialog it moved into, the latest last.
    std::vector<fb::Ref<fb::GameObject>> _cameFrom;
};

}  // namespace game
