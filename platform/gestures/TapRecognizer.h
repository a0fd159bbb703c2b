#pragma once
// One finger pressed and released within a movement threshold and a time limit.
// A second finger fails the tap.

#include "platform/gestures/OneFingerRecognizer.h"

namespace fb {

class TapRecognizer : public OneFingerRecognizer {
public:
    float movementThreshold = 0;  // pixels
    double timeLimit = 0.5;       // seconds

    // Completed on the release that makes a tap.
    GestureSignals Feed(const TouchInput& input);
    GestureSignals Cancel();

private:
    double startTime_ = 0;
};

}  // namespace fb
