#pragma once
// The common part of the gesture components. A gesture on an object receives the
// touches that begin on that object's colliders (or anywhere on the screen, for
// gestures on the main camera's object) through the gesture system, and raises its
// events with itself as sender. Thresholds are in centimetres of screen. Switching a
// gesture off (or hiding its object) cancels what it was recognising.

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/gestures/TouchInput.h"

namespace fb {

class Gesture : public Component {
public:
    GestureState State() const { return _state; }

    // For the gesture system.
    void SetPixelsPerCentimetre(float pixels) { pixelsPerCm_ = pixels > 0 ? pixels : 96.0f / 2.54f; }
    virtual void Feed(const TouchInput& input) = 0;
    virtual bool TakesWheel() const { return false; }
    virtual void FeedWheel(float /*steps*/, Vec2 /*position*/) {}
    virtual void Cancel() = 0;

protected:
    void OnDisabled() override { Cancel(); }
    float Pixels(float centimetres) const { return centimetres * pixelsPerCm_; }
    // The state as a private dump field, for the gestures' field tables.
    template <class C>
    static void StateField(TypeInfo::Builder<C>& b) {
        b.Enum("_state", static_cast<GestureState C::*>(&Gesture::_state), "GestureState",
               {{"Idle", 0}, {"Possible", 1}, {"Began", 2}, {"Changed", 3}, {"Ended", 4}, {"Cancelled", 5},
                {"Failed", 6}},
               false);
    }

    GestureState _state = GestureState::Idle;

private:
    float pixelsPerCm_ = 96.0f / 2.54f;
};

}  // namespace fb
