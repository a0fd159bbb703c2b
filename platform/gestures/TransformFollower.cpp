/*
 * Turns pan and scale events from gestures on the same object into changes of its transform.
 * OnStart subscribes to them; OnPanned only adds to _pending, and OnUpdate spends that sum over
 * the following frames. Scaling skips the sum and is applied at once.
 */
#include "platform/gestures/TransformFollower.h"

#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/gestures/PanGesture.h"
#include "platform/gestures/ScaleGesture.h"

namespace fb {

const TypeInfo& TransformFollower::StaticType() {
    static const TypeInfo type = TypeInfo::Define<TransformFollower>("TransformFollower")
                                     .Field("speed", &TransformFollower::speed)
                                     .Field("applyScale", &TransformFollower::applyScale)
                                     .Private("_pending", &TransformFollower::_pending);
    return type;
}

void TransformFollower::OnStart() {
    for (PanGesture* pan : Object().GetComponents<PanGesture>()) {
        pan->Panned.Add(Lifetime(), [this](PanGesture& sender, const EventArgs&) { OnPanned(sender); });
    }
    for (ScaleGesture* scale : Object().GetComponents<ScaleGesture>()) {
        scale->Scaled.Add(Lifetime(), [this](ScaleGesture& sender, const EventArgs&) { OnScaled(sender); });
    }
}

void TransformFollower::OnPanned(PanGesture& pan) {
    if (!IsActiveAndEnabled()) return;
    Camera* own = GetComponent<Camera>();
    Camera* camera = own ? own : Camera::Main(GetEngine());
    if (!camera) return;
    Vec2 world = pan.DeltaPosition() / camera->PixelsPerUnit();
    // Pans add up, so several in one frame, or one arriving while the object is still catching up,
    // lose nothing. The sign flips when the object carries the camera itself.
    _pending += own ? -world : world;
}

void TransformFollower::OnScaled(ScaleGesture& scale) {
    if (!IsActiveAndEnabled() || !applyScale) return;
    Vec3 s = Object().LocalScale();
    float d = scale.DeltaScale();
    // The delta is a factor, so successive events multiply; z keeps its scale.
    Object().SetLocalScale({s.x * d, s.y * d, s.z});
}

void TransformFollower::OnUpdate() {
    if (_pending == Vec2{}) return;
    // With speed 20 and a 0.016 s frame t is 0.32, so a pending move of 10 units covers 3.2 now
    // and leaves 6.8. Clamping to 1 keeps a long frame from overshooting.
    float t = speed > 0 ? Clamp01(speed * Time().unscaledDeltaTime) : 1.0f;
    Vec2 move = t >= 1.0f ? _pending : _pending * t;
    Vec3 p = Object().Position();
    Object().SetPosition({p.x + move.x, p.y + move.y, p.z});
    _pending -= move;
    // A fractional step never quite reaches the target, so a rest shorter than about a millionth
    // of a unit is dropped and the early return above can take over.
    if (_pending.LengthSquared() < 1e-12f) _pending = {};
}

}  // namespace fb
