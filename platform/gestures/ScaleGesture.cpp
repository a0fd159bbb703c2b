/*
 * Wraps the pinch recognizer as a component. Touches and wheel steps both go through Configure,
 * which hands over the current settings, then through the recognizer, and the resulting signals
 * through Raise. Raise copies the state, scale change and centre first, so handlers read values
 * that match the event.
 */
#include "platform/gestures/ScaleGesture.h"

namespace fb {

const TypeInfo& ScaleGesture::StaticType() {
    static const TypeInfo type = [] {
        auto b = TypeInfo::Define<ScaleGesture>("ScaleGesture");
        b.Field("scalingThreshold", &ScaleGesture::scalingThreshold)
            .Field("minPointsDistance", &ScaleGesture::minPointsDistance)
            .Field("wheelStep", &ScaleGesture::wheelStep);
        StateField(b);
        b.Private("_deltaScale", &ScaleGesture::_deltaScale).Private("_screenPosition", &ScaleGesture::_screenPosition);
        return TypeInfo(b);
    }();
    return type;
}

// Only the two distances are converted to pixels; the wheel step is a plain ratio.
void ScaleGesture::Configure() {
    recognizer_.scalingThreshold = Pixels(scalingThreshold);
    recognizer_.minPointsDistance = Pixels(minPointsDistance);
    recognizer_.wheelStep = wheelStep;
}

void ScaleGesture::Feed(const TouchInput& input) {
    Configure();
    Raise(recognizer_.Feed(input));
}

void ScaleGesture::FeedWheel(float steps, Vec2 position) {
    Configure();
    Raise(recognizer_.Wheel(steps, position));
}

void ScaleGesture::Cancel() { Raise(recognizer_.Cancel()); }

void ScaleGesture::Raise(const GestureSignals& signals) {
    _state = recognizer_.State();
    _deltaScale = recognizer_.DeltaScale();
    _screenPosition = recognizer_.ScreenPosition();
    for (GestureSignal s : signals) {
        // A handler that cancels a pinch has already caused ScaleCancelled through a nested call,
        // so the remaining signals are dropped.
        if (s != GestureSignal::Cancelled && recognizer_.State() == GestureState::Cancelled) return;
        switch (s) {
            case GestureSignal::Started: ScaleStarted.Raise(*this, EventArgs{}); break;
            case GestureSignal::Changed: Scaled.Raise(*this, EventArgs{}); break;
            case GestureSignal::Completed: ScaleCompleted.Raise(*this, EventArgs{}); break;
            case GestureSignal::Cancelled: ScaleCancelled.Raise(*this, EventArgs{}); break;
        }
    }
}

}  // namespace fb
