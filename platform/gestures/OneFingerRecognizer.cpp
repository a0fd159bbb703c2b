/*
 * Keeps the list of pressed fingers and tells a recogniser what each input means for the one it
 * follows. That finger is chosen only when the list was empty.
 */
#include "platform/gestures/OneFingerRecognizer.h"

#include <algorithm>

namespace fb {

bool OneFingerRecognizer::Tracks(int pointer) const {
    return std::find(pointers_.begin(), pointers_.end(), pointer) != pointers_.end();
}

OneFingerRecognizer::Finger OneFingerRecognizer::Track(const TouchInput& in) {
    switch (in.kind) {
        case TouchInput::Kind::Down: {
            if (Tracks(in.pointer)) return Finger::Ignored;
            const bool first = pointers_.empty();
            if (first) primary_ = in.pointer;
            pointers_.push_back(in.pointer);
            return first ? Finger::First : Finger::Extra;
        }
        case TouchInput::Kind::Move:
            return in.pointer == primary_ && Tracks(in.pointer) ? Finger::Moved : Finger::Ignored;
        case TouchInput::Kind::Up:
            if (!Tracks(in.pointer)) return Finger::Ignored;
            std::erase(pointers_, in.pointer);
            // After the followed finger lifts, none takes its place: with 3 and 5 down, lifting 3
            // leaves 5 ignored, and a new 7 is Extra until all are up.
            if (in.pointer != primary_) return Finger::Ignored;
            primary_ = -1;
            return Finger::Lifted;
    }
    return Finger::Ignored;
}

bool OneFingerRecognizer::ForgetFingers() {
    const bool any = !pointers_.empty();
    pointers_.clear();
    primary_ = -1;
    return any;
}

}  // namespace fb
