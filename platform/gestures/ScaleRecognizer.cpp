/*
 * Turns the touches of up to two fingers, and wheel steps, into scale signals. The second finger
 * down sets a reference distance; once a move departs from it by more than the threshold, changes
 * are reported as ratios to the last reported distance. Touches and wheel share one state, so a
 * wheel turn during a pinch is reported as part of it.
 */
#include "platform/gestures/ScaleRecognizer.h"

#include <algorithm>
#include <cmath>

namespace fb {

bool ScaleRecognizer::Tracks(int pointer) const {
    return std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == pointer; });
}

float ScaleRecognizer::FingerDistance() const { return Distance(fingers_[0].position, fingers_[1].position); }

// Ratios are taken against at least the least distance (and a pixel), so fingers
// that start close together do not report a huge first change.
float ScaleRecognizer::Floor() const { return std::max(minPointsDistance, 1.0f); }

GestureSignals ScaleRecognizer::Feed(const TouchInput& in) {
    switch (in.kind) {
        case TouchInput::Kind::Down:
            if (Tracks(in.pointer) || fingers_.size() >= 2) return {};
            fingers_.push_back({in.pointer, in.position});
            // After a pinch ends with one finger still down, a new second finger makes the state
            // Possible again and sets a fresh reference distance, so another pinch can start.
            if (!InProgress(state_)) state_ = GestureState::Possible;
            if (fingers_.size() == 2) {
                startDistance_ = lastDistance_ = FingerDistance();
                center_ = (fingers_[0].position + fingers_[1].position) * 0.5f;
            } else {
                center_ = in.position;
            }
            return {};
        case TouchInput::Kind::Move: {
            auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == in.pointer; });
            if (it == fingers_.end()) return {};
            it->position = in.position;
            if (fingers_.size() < 2) {
                center_ = in.position;
                return {};
            }
            center_ = (fingers_[0].position + fingers_[1].position) * 0.5f;
            const float d = FingerDistance();
            // lastDistance_ stays as it was, so the change passed over here is included in the
            // next report.
            if (d < minPointsDistance) return {};
            if (state_ == GestureState::Possible) {
                if (std::fabs(d - startDistance_) <= scalingThreshold) return {};
                // With a least distance of 50, fingers going from 200 to 260 apart give 1.3. From
                // 10 to 100 the divisor is 50, which gives 2 instead of 10.
                delta_ = d / std::max(lastDistance_, Floor());
                lastDistance_ = d;
                state_ = GestureState::Began;
                return {GestureSignal::Started, GestureSignal::Changed};
            }
            if (!InProgress(state_) || d == lastDistance_) return {};
            delta_ = d / std::max(lastDistance_, Floor());
            lastDistance_ = d;
            state_ = GestureState::Changed;
            return {GestureSignal::Changed};
        }
        case TouchInput::Kind::Up: {
            auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == in.pointer; });
            if (it == fingers_.end()) return {};
            fingers_.erase(it);
            if (!fingers_.empty()) center_ = fingers_[0].position;
            if (InProgress(state_)) {
                state_ = GestureState::Ended;
                return {GestureSignal::Completed};
            }
            // The last finger to lift after a finished pinch also comes here, so the state goes
            // from Ended to Idle.
            state_ = fingers_.empty() ? GestureState::Idle : GestureState::Possible;
            return {};
        }
    }
    return {};
}

GestureSignals ScaleRecognizer::Wheel(float steps, Vec2 position) {
    if (steps == 0 || !std::isfinite(steps)) return {};
    // Steps multiply, so turning back undoes turning forward: with a wheelStep of 0.1, two steps
    // give 1.21 and minus one gives about 0.909.
    delta_ = std::pow(1.0f + wheelStep, steps);
    if (InProgress(state_)) {
        state_ = GestureState::Changed;
        return {GestureSignal::Changed};
    }
    center_ = position;
    // Fingers that are down but not scaling may still start a pinch afterwards.
    state_ = fingers_.empty() ? GestureState::Ended : GestureState::Possible;
    return {GestureSignal::Started, GestureSignal::Changed, GestureSignal::Completed};
}

GestureSignals ScaleRecognizer::Cancel() {
    GestureSignals out;
    if (InProgress(state_)) {
        state_ = GestureState::Cancelled;
        out.push_back(GestureSignal::Cancelled);
    } else if (!fingers_.empty()) {
        state_ = GestureState::Failed;
    }
    fingers_.clear();
    return out;
}

}  // namespace fb
