#pragma once
// A one-finger drag. It starts once the finger has moved more than the threshold
// from where it went down, then reports every movement, and completes when the
// finger lifts. A second finger before the start fails it (a pinch is not a pan);
// one that arrives after the start is ignored.

#include "platform/gestures/OneFingerRecognizer.h"

namespace fb {

class PanRecognizer : public OneFingerRecognizer {
public:
    float movementThreshold = 0;  // pixels

    // The move that starts it reports Started then Changed (with the whole movement
    // since the finger went down); later moves Changed; the release Completed
    // (after a last Changed if the finger moved on the way up).
    GestureSignals Feed(const TouchInput& input);
    // Cancelled if it was under way; its fingers are forgotten either way.
    GestureSignals Cancel();

    Vec2 PreviousScreenPosition() const { return previous_; }  // at the report before
    Vec2 StartScreenPosition() const { return start_; }
    Vec2 DeltaPosition() const { return position_ - previous_; }

private:
    Vec2 previous_;
};

}  // namespace fb
