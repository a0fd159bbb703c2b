/*
 * Keeps the panel's on-screen flag and mirrors each change to the animator, which does the visible
 * movement.
 */
#include "game/level/SlideMenuPanel.h"

#include "platform/anim/Animator.h"

namespace game {

const fb::TypeInfo& SlideMenuPanel::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<SlideMenuPanel>("SlideMenuPanel")
                                         .Private("_animator", &SlideMenuPanel::_animator)
                                         .Private("_isOnScreen", &SlideMenuPanel::_isOnScreen)
                                         .Op("Slide", &SlideMenuPanel::Slide);
    return type;
}

void SlideMenuPanel::OnCreate() { _animator = Object().GetRef<fb::Animator>(); }

void SlideMenuPanel::Slide() {
    // The flag flips even without an animator, so IsOnScreen and the toggle's caption still follow
    // the presses.
    _isOnScreen = !_isOnScreen;
    if (fb::Animator* animator = _animator.get()) animator->SetBool("IsOnScreen", _isOnScreen);
}

}  // namespace game
