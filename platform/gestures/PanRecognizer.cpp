/*
 * Turns raw touches into pan signals through a small state machine. The first finger down becomes
 * the primary one, and only its moves and lift make Feed return signals. Positions are updated
 * before the signals are returned, so the caller can read them together.
 */
#include "platform/gestures/PanRecognizer.h"

#include <algorithm>

namespace fb {

bool PanRecognizer::Tracks(int pointer) const {
    return std::find(pointers_.begin(), pointers_.end(), pointer) != pointers_.end();
}

GestureSignals PanRecognizer::Feed(const TouchInput& in) {
    switch (in.kind) {
        case TouchInput::Kind::Down:
            // A repeated down would otherwise pass for a second finger and fail the pan.
            if (Tracks(in.pointer)) return {};
            if (pointers_.empty()) {
                state_ = GestureState::Possible;
                primary_ = in.pointer;
                start_ = position_ = previous_ = in.position;
            } else if (state_ == GestureState::Possible) {
                state_ = GestureState::Failed;
            }
            pointers_.push_back(in.pointer);
            return {};
        case TouchInput::Kind::Move:
            if (in.pointer != primary_ || !Tracks(in.pointer)) return {};
            if (state_ == GestureState::Possible) {
                position_ = in.position;
                if (Distance(in.position, start_) <= movementThreshold) return {};
                state_ = GestureState::Began;
                // Smaller moves have already shifted position_. With a threshold of 50, a finger
                // going from 100 to 130 and then 160 reports a first change of 60, not 30.
                previous_ = start_;
                return {GestureSignal::Started, GestureSignal::Changed};
            }
            if (!InProgress(state_) || in.position == position_) return {};
            previous_ = position_;
            position_ = in.position;
            state_ = GestureState::Changed;
            return {GestureSignal::Changed};
        case TouchInput::Kind::Up: {
            if (!Tracks(in.pointer)) return {};
            std::erase(pointers_, in.pointer);
            if (in.pointer != primary_) return {};
            // A finger still down cannot take over the drag; a new primary is chosen only once all
            // have lifted.
            primary_ = -1;
            GestureSignals out;
            if (InProgress(state_)) {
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
    if (InProgress(state_)) {
        state_ = GestureState::Cancelled;
        out.push_back(GestureSignal::Cancelled);
    } else if (!pointers_.empty()) {
        state_ = GestureState::Failed;
    }
    // Later moves and lifts of these fingers are then untracked, so Feed ignores them until a new
    // down.
    pointers_.clear();
    primary_ = -1;
    return out;
}

}  // namespace fb
