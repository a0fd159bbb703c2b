#pragma once
// Moves its object with the pan gesture on the same object, smoothed: each frame it
// covers speed x (real) frame time of the way still to go (all of it when that is 1 or
// more, or when speed is 0 or less). Screen movement becomes world units through the
// main camera. On a camera's object the view moves against the finger, so the world
// follows the finger; on any other object the object follows it. With `applyScale`
// it also scales its object by the scale gesture on the same object.

#include "platform/core/Component.h"

namespace fb {

class PanGesture;
class ScaleGesture;

class TransformFollower : public Component {
public:
    static const TypeInfo& StaticType();

    float speed = 20.0f;
    bool applyScale = false;

    // World movement still to be made.
    Vec2 PendingMove() const { return _pending; }

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    void OnPanned(PanGesture& pan);
    void OnScaled(ScaleGesture& scale);

    Vec2 _pending;
};

}  // namespace fb
