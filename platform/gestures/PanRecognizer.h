#pragma once
// A one-finger drag. It starts once the finger has moved more than the threshold
// from where it went down, then reports every movement, and completes when the
// finger lifts. A second finger before the start fails it (a pinch is not a pan);
// one that arrives after the start is ignored.

#include "platform/gestures/TouchInput.h"

namespace fb {

class PanRecognizer {
public:
    float movementThreshold = 0;  // pixels

    // The move that starts it reports Started then Changed (with the whole movement
    // since the finger went down); later moves Changed; the release Completed
    // (after a last Changed if the finger moved on the way up).
    GestureSignals Feed(const TouchInput& input);
    // Cancelled if it was under way; its fingers are forgotten either way.
    GestureSignals Cancel();

    GestureState State() const { return state_; }
    Vec2 ScreenPosition() const { return position_; }
    Vec2 PreviousScreenPosition() const { return previous_; }  // at the report before
    Vec2 StartScreenPosition() const { return start_; }
    Vec2 DeltaPosition() const { return position_ - previous_; }
    bool Tracks(int pointer) const;

private:
    GestureState state_ = GestureState::Idle;
    std::vector<int> pointers_;
    int primary_ = -1;
    Vec2 start_, position_, previous_;
};

}  // namespace fb
