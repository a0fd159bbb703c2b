/*
 * Follows one finger from press to release and reports Completed only if the state is still
 * Possible then. Each press starts afresh once all fingers are up, and a failure lasts until that
 * happens.
 */
#include "platform/gestures/TapRecognizer.h"

namespace fb {

GestureSignals TapRecognizer::Feed(const TouchInput& in) {
    switch (Track(in)) {
        case Finger::Ignored:
            return {};
        case Finger::First:
            state_ = GestureState::Possible;
            start_ = position_ = in.position;
            startTime_ = in.time;
            return {};
        case Finger::Extra:
            state_ = GestureState::Failed;
            return {};
        case Finger::Moved:
            position_ = in.position;
            // Straying too far fails the tap for good, even if the finger comes back before
            // lifting.
            if (state_ == GestureState::Possible && Distance(in.position, start_) > movementThreshold) {
                state_ = GestureState::Failed;
            }
            return {};
        case Finger::Lifted:
            position_ = in.position;
            if (state_ != GestureState::Possible) return {};
            // Distance is tested again because the release may be at a place no move reported.
            // Both limits are inclusive.
            if (in.time - startTime_ <= timeLimit && Distance(in.position, start_) <= movementThreshold) {
                state_ = GestureState::Ended;
                return {GestureSignal::Completed};
            }
            state_ = GestureState::Failed;
            return {};
    }
    return {};
}

GestureSignals TapRecognizer::Cancel() {
    if (ForgetFingers()) state_ = GestureState::Cancelled;
    return {};
}

}  // namespace fb
