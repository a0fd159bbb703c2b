#pragma once
// Turns its object steadily about its own z axis (spinning blades, rotating
// platforms): Speed degrees per second, clockwise or anticlockwise as seen on screen.
// With CanPause it follows game time and stops while the game is paused; without, it
// follows real time and keeps turning.

#include "game/globals/GameGlobals.h"
#include "platform/core/Component.h"

namespace game {

class Rotation2D : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    GameGlobals::RotationDirection Direction = GameGlobals::RotationDirection::Clockwise;
    float Speed = 0;  // degrees per second
    bool CanPause = true;

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    fb::Ref<fb::GameObject> _transform;
    fb::Vec3 _rotationAxis{0, 0, 1};
    float _direction = 1;  // -1 clockwise, +1 anticlockwise
};

}  // namespace game
