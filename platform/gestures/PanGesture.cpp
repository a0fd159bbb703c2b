/*
 * Wraps the pan recognizer as a component: touches go in with the threshold turned into pixels,
 * and the signals that come back are raised as events. Feed and Cancel both end in Raise, which
 * copies the recognizer's state and positions before any handler runs.
 */
#include "platform/gestures/PanGesture.h"

namespace fb {

const TypeInfo& PanGesture::StaticType() {
    static const TypeInfo type = [] {
        auto b = TypeInfo::Define<PanGesture>("PanGesture");
        b.Field("movementThreshold", &PanGesture::movementThreshold);
        StateField(b);
        b.Private("_screenPosition", &PanGesture::_screenPosition)
            .Private("_previousScreenPosition", &PanGesture::_previousScreenPosition)
            .Private("_startScreenPosition", &PanGesture::_startScreenPosition);
        return TypeInfo(b);
    }();
    return type;
}

void PanGesture::Feed(const TouchInput& input) {
    // Converted for every input, so a changed threshold or screen density counts from the next
    // touch on.
    recognizer_.movementThreshold = Pixels(movementThreshold);
    Raise(recognizer_.Feed(input));
}

void PanGesture::Cancel() { Raise(recognizer_.Cancel()); }

// If a PanStarted handler cancels the pan, the nested call raises PanCancelled and the outer loop
// then stops before Panned.
void PanGesture::Raise(const GestureSignals& signals) {
    _state = recognizer_.State();
    _screenPosition = recognizer_.ScreenPosition();
    _previousScreenPosition = recognizer_.PreviousScreenPosition();
    _startScreenPosition = recognizer_.StartScreenPosition();
    for (GestureSignal s : signals) {
        // A handler may have cancelled the pan (switched the touch layer off, say).
        if (s != GestureSignal::Cancelled && recognizer_.State() == GestureState::Cancelled) return;
        switch (s) {
            case GestureSignal::Started: PanStarted.Raise(*this, EventArgs{}); break;
            case GestureSignal::Changed: Panned.Raise(*this, EventArgs{}); break;
            case GestureSignal::Completed: PanCompleted.Raise(*this, EventArgs{}); break;
            case GestureSignal::Cancelled: PanCancelled.Raise(*this, EventArgs{}); break;
        }
    }
}

}  // namespace fb
