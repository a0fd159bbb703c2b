/*
 * Keeps whether the power-up panel is in or out and passes that to the animator, which does the
 * moving. The flag changes at once, while a slide may still be running, so it tells where the
 * panel is heading.
 */
#include "game/level/SlideMenuPanel.h"

#include "platform/anim/Animator.h"

namespace game {

const fb::TypeInfo& SlideMenuPanel::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<SlideMenuPanel>("SlideMenuPanel")
                                         .Private("_animator", &SlideMenuPanel::_animator)
                                         .Private("_isOnScreen", &SlideMenuPanel::_isOnScreen)
                                         .Op("Slide", &SlideMenuPanel::Slide)
                                         .Op("PutOut", &SlideMenuPanel::PutOut);
    return type;
}

void SlideMenuPanel::OnCreate() { _animator = Object().GetRef<fb::Animator>(); }

void SlideMenuPanel::Slide() {
    _isOnScreen = !_isOnScreen;
    if (fb::Animator* animator = _animator.get()) animator->SetBool("IsOnScreen", _isOnScreen);
}

// Does nothing when the panel is already out, so unlike Slide it can be called repeatedly.
void SlideMenuPanel::PutOut() {
    if (!_isOnScreen) return;
    _isOnScreen = false;
    if (fb::Animator* animator = _animator.get()) {
        // The parameter is set along with the jump to the state's end, so that the animator's own
        // conditions agree with where the panel now stands. An animator without that state gets
        // only the parameter.
        animator->SetBool("IsOnScreen", false);
        if (animator->HasState(SLIDE_OUT_STATE)) animator->Play(SLIDE_OUT_STATE, 1);
    }
}

}  // namespace game
