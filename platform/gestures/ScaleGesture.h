#pragma once
// Two fingers apart or together: ScaleStarted once their distance has changed by
// more than `scalingThreshold` (cm) with the fingers at least `minPointsDistance` (cm)
// apart, Scaled on every change with DeltaScale() the change since the previous
// report (above 1 apart, below 1 together), ScaleCompleted when a finger lifts,
// ScaleCancelled when it is taken away. Each mouse-wheel step is a scale of
// 1 + `wheelStep` (or its inverse) about the pointer.

#include "platform/gestures/Gesture.h"
#include "platform/gestures/ScaleRecognizer.h"

namespace fb {

class ScaleGesture : public Gesture {
public:
    static const TypeInfo& StaticType();

    float scalingThreshold = 0.5f;   // centimetres
    float minPointsDistance = 0.5f;  // centimetres
    float wheelStep = 0.1f;

    Event<ScaleGesture> ScaleStarted;
    Event<ScaleGesture> Scaled;
    Event<ScaleGesture> ScaleCompleted;
    Event<ScaleGesture> ScaleCancelled;

    float DeltaScale() const { return _deltaScale; }
    // Between the two fingers, or the pointer for the wheel.
    Vec2 ScreenPosition() const { return _screenPosition; }

    void Feed(const TouchInput& input) override;
    bool TakesWheel() const override { return true; }
    void FeedWheel(float steps, Vec2 position) override;
    void Cancel() override;

private:
    void Configure();
    void Raise(const GestureSignals& signals);

    ScaleRecognizer recognizer_;
    float _deltaScale = 1.0f;
    Vec2 _screenPosition;
};

}  // namespace fb
