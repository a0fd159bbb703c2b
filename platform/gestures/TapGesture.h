#pragma once
// Tapped: a press and release within `movementThreshold` (cm) and `timeLimit` (s).

#include "platform/gestures/Gesture.h"
#include "platform/gestures/TapRecognizer.h"

namespace fb {

class TapGesture : public Gesture {
public:
    static const TypeInfo& StaticType();

    float movementThreshold = 0.5f;  // centimetres
    float timeLimit = 0.5f;          // seconds

    Event<TapGesture> Tapped;

    // Where the finger was released (pixels).
    Vec2 ScreenPosition() const { return _screenPosition; }

    void Feed(const TouchInput& input) override;
    void Cancel() override;

private:
    TapRecognizer recognizer_;
    Vec2 _screenPosition;
};

}  // namespace fb
