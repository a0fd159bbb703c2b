#pragma once
// A one-finger drag: PanStarted once the finger has moved more than
// `movementThreshold` (cm), Panned on every movement (also right after the start),
// PanCompleted when the finger lifts. When the touch layer goes off or the gesture
// is switched off mid-drag, PanCancelled is raised instead of PanCompleted, so a
// drag that was taken away never counts as a release.

#include "platform/gestures/Gesture.h"
#include "platform/gestures/PanRecognizer.h"

namespace fb {

class PanGesture : public Gesture {
public:
    static const TypeInfo& StaticType();

    float movementThreshold = 0.5f;  // centimetres

    Event<PanGesture> PanStarted;
    Event<PanGesture> Panned;
    Event<PanGesture> PanCompleted;
    Event<PanGesture> PanCancelled;

    // The finger's current position, pixels from the bottom-left corner.
    Vec2 ScreenPosition() const { return _screenPosition; }
    Vec2 PreviousScreenPosition() const { return _previousScreenPosition; }
    Vec2 StartScreenPosition() const { return _startScreenPosition; }
    // Movement since the previous Panned (since the touch began, at the first).
    Vec2 DeltaPosition() const { return _screenPosition - _previousScreenPosition; }

    void Feed(const TouchInput& input) override;
    void Cancel() override;

private:
    void Raise(const GestureSignals& signals);

    PanRecognizer recognizer_;
    Vec2 _screenPosition;
    Vec2 _previousScreenPosition;
    Vec2 _startScreenPosition;
};

}  // namespace fb
