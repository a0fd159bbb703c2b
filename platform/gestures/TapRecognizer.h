#pragma once
// One finger pressed and released within a movement threshold and a time limit.
// A second finger fails the tap.

#include "platform/gestures/TouchInput.h"

namespace fb {

class TapRecognizer {
public:
    float movementThreshold = 0;  // pixels
    double timeLimit = 0.5;       // seconds

    // Completed on the release that makes a tap.
    GestureSignals Feed(const TouchInput& input);
    GestureSignals Cancel();

    GestureState State() const { return state_; }
    Vec2 ScreenPosition() const { return position_; }
    bool Tracks(int pointer) const;

private:
    GestureState state_ = GestureState::Idle;
    std::vector<int> pointers_;
    int primary_ = -1;
    Vec2 start_, position_;
    double startTime_ = 0;
};

}  // namespace fb
