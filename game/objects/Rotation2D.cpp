#include "game/objects/Rotation2D.h"

#include <cmath>

#include "platform/core/GameTime.h"

namespace game {

const fb::TypeInfo& Rotation2D::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<Rotation2D>("Rotation2D")
                                         .Enum("Direction", &Rotation2D::Direction, "RotationDirection",
                                               {{"Clockwise", 0}, {"AntiClockWise", 1}})
                                         .Field("Speed", &Rotation2D::Speed)
                                         .Field("CanPause", &Rotation2D::CanPause)
                                         .Private("_transform", &Rotation2D::_transform)
                                         .Private("_rotationAxis", &Rotation2D::_rotationAxis)
                                         .Private("_direction", &Rotation2D::_direction);
    return type;
}

void Rotation2D::OnStart() {
    _transform = Object().Self();
    // Positive angles turn anticlockwise on screen.
    _direction = Direction == GameGlobals::RotationDirection::Clockwise ? -1.0f : 1.0f;
}

void Rotation2D::OnUpdate() {
    fb::GameObject* self = _transform.get();
    if (!self) return;
    const float dt = CanPause ? Time().deltaTime : Time().unscaledDeltaTime;
    // A flat object only turns about z; an axis pointing away from the viewer turns it
    // the other way.
    const float axis = _rotationAxis.z < 0 ? -1.0f : 1.0f;
    // Kept within a turn, so that long runs lose no precision.
    self->SetLocalRotation(std::remainder(self->LocalRotation() + axis * _direction * Speed * dt, 360.0f));
}

}  // namespace game
