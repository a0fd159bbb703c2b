/*
 * Wraps the tap recognizer as a component. Feed hands over the current limits, passes the touch on
 * and raises Tapped only for a Completed signal, while Cancel refreshes the state and raises
 * nothing.
 */
#include "platform/gestures/TapGesture.h"

namespace fb {

const TypeInfo& TapGesture::StaticType() {
    static const TypeInfo type = [] {
        auto b = TypeInfo::Define<TapGesture>("TapGesture");
        b.Field("movementThreshold", &TapGesture::movementThreshold).Field("timeLimit", &TapGesture::timeLimit);
        StateField(b);
        b.Private("_screenPosition", &TapGesture::_screenPosition);
        return TypeInfo(b);
    }();
    return type;
}

void TapGesture::Feed(const TouchInput& input) {
    recognizer_.movementThreshold = Pixels(movementThreshold);
    recognizer_.timeLimit = timeLimit;
    GestureSignals signals = recognizer_.Feed(input);
    // Copied before the loop, so a Tapped handler reads the state and position of this touch.
    _state = recognizer_.State();
    _screenPosition = recognizer_.ScreenPosition();
    for (GestureSignal s : signals) {
        if (s == GestureSignal::Completed) Tapped.Raise(*this, EventArgs{});
    }
}

void TapGesture::Cancel() {
    recognizer_.Cancel();
    _state = recognizer_.State();
}

}  // namespace fb
