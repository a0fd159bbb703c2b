#pragma once
// Two fingers moving apart or together. It starts once their distance has changed
// by more than the threshold (and they are at least the least distance apart), then
// reports the change of scale since its previous report: the new distance over the
// old, above 1 apart, below 1 together. Completes when one of the two lifts; a third
// finger is ignored. Wheel steps are short scales of their own about the pointer.

#include "platform/gestures/TouchInput.h"

namespace fb {

class ScaleRecognizer {
public:
    float scalingThreshold = 0;   // pixels of change in the fingers' distance
    float minPointsDistance = 0;  // pixels; closer fingers report nothing
    float wheelStep = 0.1f;       // each wheel step scales by 1 + wheelStep

    // The move that starts it reports Started then Changed, measured from the
    // distance at which the second finger went down.
    GestureSignals Feed(const TouchInput& input);
    // Started, Changed, Completed for a wheel turn (only Changed while fingers scale).
    GestureSignals Wheel(float steps, Vec2 position);
    GestureSignals Cancel();

    GestureState State() const { return state_; }
    float DeltaScale() const { return delta_; }
    Vec2 ScreenPosition() const { return center_; }
    bool Tracks(int pointer) const;

private:
    struct Finger {
        int id;
        Vec2 position;
    };
    float FingerDistance() const;
    float Floor() const;

    GestureState state_ = GestureState::Idle;
    std::vector<Finger> fingers_;  // at most two
    float startDistance_ = 0, lastDistance_ = 0;
    float delta_ = 1;
    Vec2 center_;
};

}  // namespace fb
