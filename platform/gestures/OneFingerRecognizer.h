#pragma once
// What the tap and pan recognisers share: the fingers that are down, and which of
// them is the one the gesture follows (the first to go down). Track sorts each
// input into what it means for that finger; the recogniser decides the rest.

#include "platform/gestures/TouchInput.h"

namespace fb {

class OneFingerRecognizer {
public:
    GestureState State() const { return state_; }
    Vec2 ScreenPosition() const { return position_; }
    bool Tracks(int pointer) const;

protected:
    enum class Finger {
        Ignored,  // a finger it does not follow, or a repeat of one already down
        First,    // the first finger went down: the one it follows
        Extra,    // another finger went down while one is down
        Moved,    // the followed finger moved
        Lifted,   // the followed finger went up (it follows none now)
    };
    Finger Track(const TouchInput& input);
    // Lets go of every finger; whether any was down.
    bool ForgetFingers();

    GestureState state_ = GestureState::Idle;
    Vec2 start_, position_;  // where the followed finger went down, and where it is

private:
    std::vector<int> pointers_;
    int primary_ = -1;
};

}  // namespace fb
