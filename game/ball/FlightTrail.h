#pragma once
// A short trail behind the flying ball, drawn by the LineRenderer on the same object
// (in world space) from the ball's recent places. It shrinks away when the ball slows
// down, and starts afresh when the ball is shown again. Only the look.

#include <vector>

#include "platform/core/Component.h"

namespace fb {
class LineRenderer;
class RigidBody2D;
}  // namespace fb

namespace game {

class FlightTrail : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    int length = 9;          // places kept, one per frame
    float minSpeed = 3.0f;   // slower than this, the trail shrinks
    float width = 0.8f;      // at the ball; the tail is thin

protected:
    void OnEnabled() override;
    void OnAfterUpdate() override;

private:
    fb::LineRenderer* Line();
    fb::RigidBody2D* Body();

    std::vector<fb::Vec3> _places;  // newest first
};

}  // namespace game
