/*
 * Turns pointer events into at most one tap per touch. Feed starts a try when a finger lands on an
 * empty list, follows that finger's travel and decides on its release, while Cancel drops the try.
 * pointers_ holds the fingers still down, so after a failure no new try starts until all of them
 * are up.
 */
#include "platform/gestures/TapRecognizer.h"

#include <algorithm>

namespace fb {

bool TapRecognizer::Tracks(int pointer) const {
    return std::find(pointers_.begin(), pointers_.end(), pointer) != pointers_.end();
}

GestureSignals TapRecognizer::Feed(const TouchInput& in) {
    switch (in.kind) {
        case TouchInput::Kind::Down:
            if (Tracks(in.pointer)) return {};
            if (pointers_.empty()) {
                state_ = GestureState::Possible;
                primary_ = in.pointer;
                start_ = position_ = in.position;
                startTime_ = in.time;
            } else {
                state_ = GestureState::Failed;
            }
            pointers_.push_back(in.pointer);
            return {};
        case TouchInput::Kind::Move:
            // primary_ is -1 when no finger leads, so an id match alone is not enough: the pointer
            // must be tracked too.
            if (in.pointer != primary_ || !Tracks(in.pointer)) return {};
            position_ = in.position;
            if (state_ == GestureState::Possible && Distance(in.position, start_) > movementThreshold) {
                state_ = GestureState::Failed;
            }
            return {};
        case TouchInput::Kind::Up: {
            if (!Tracks(in.pointer)) return {};
            // Removed before the primary check, so a second finger's release also helps empty the
            // list for the next tap.
            std::erase(pointers_, in.pointer);
            if (in.pointer != primary_) return {};
            primary_ = -1;
            position_ = in.position;
            if (state_ != GestureState::Possible) return {};
            // Both limits are inclusive: with timeLimit 0.5, a release exactly 0.5 s after the
            // press still counts.
            if (in.time - startTime_ <= timeLimit && Distance(in.position, start_) <= movementThreshold) {
                state_ = GestureState::Ended;
                return {GestureSignal::Completed};
            }
            state_ = GestureState::Failed;
            return {};
        }
    }
    return {};
}

GestureSignals TapRecognizer::Cancel() {
    if (!pointers_.empty()) state_ = GestureState::Cancelled;
    pointers_.clear();
    primary_ = -1;
    return {};
}

}  // namespace fb
