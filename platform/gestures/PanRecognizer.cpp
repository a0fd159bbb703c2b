/*
 * Turns the finger events sorted by Track into the signals of a drag, with the state deciding what
 * each may lead to. A first finger makes it Possible, and only a move past the threshold starts
 * it. From Failed, Ended or Cancelled, nothing is reported until a new first finger goes down.
 */
#include "platform/gestures/PanRecognizer.h"

namespace fb {

GestureSignals PanRecognizer::Feed(const TouchInput& in) {
    switch (Track(in)) {
        case Finger::Ignored:
            return {};
        case Finger::First:
            state_ = GestureState::Possible;
            start_ = position_ = previous_ = in.position;
            return {};
        case Finger::Extra:
            if (state_ == GestureState::Possible) state_ = GestureState::Failed;
            return {};
        case Finger::Moved:
            if (state_ == GestureState::Possible) {
                position_ = in.position;
                if (Distance(in.position, start_) <= movementThreshold) return {};
                state_ = GestureState::Began;
                // Measures from the touch point, so the slack is not lost: with threshold 10,
                // moves to 6 and then 12 give a first delta of 12, not 6.
                previous_ = start_;
                return {GestureSignal::Started, GestureSignal::Changed};
            }
            if (!InProgress(state_) || in.position == position_) return {};
            previous_ = position_;
            position_ = in.position;
            state_ = GestureState::Changed;
            return {GestureSignal::Changed};
        case Finger::Lifted: {
            GestureSignals out;
            if (InProgress(state_)) {
                // A release at a new place reports that last stretch before Completed, so the
                // deltas add up to the whole drag.
                if (in.position != position_) {
                    previous_ = position_;
                    position_ = in.position;
                    out.push_back(GestureSignal::Changed);
                }
                state_ = GestureState::Ended;
                out.push_back(GestureSignal::Completed);
            } else {
                position_ = in.position;
                if (state_ == GestureState::Possible) state_ = GestureState::Failed;
            }
            return out;
        }
    }
    return {};
}

GestureSignals PanRecognizer::Cancel() {
    GestureSignals out;
    const bool fingers = ForgetFingers();
    if (InProgress(state_)) {
        state_ = GestureState::Cancelled;
        out.push_back(GestureSignal::Cancelled);
    } else if (fingers) {
        // With no finger down the state stays as it was, such as Ended.
        state_ = GestureState::Failed;
    }
    return out;
}

}  // namespace fb
