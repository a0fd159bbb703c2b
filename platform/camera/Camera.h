#pragma once
// The orthographic 2D camera. `size` is half the visible height in world units;
// projections are in screen pixels from the bottom-left corner, y up.

#include "platform/core/Component.h"

namespace fb {

class Camera : public Component {
public:
    static const TypeInfo& StaticType();

    float size = 5.0f;
    Color background{0.53f, 0.81f, 0.92f, 1.0f};

    float PixelsPerUnit() const;
    Vec2 WorldToScreen(Vec3 world) const;
    Vec3 ScreenToWorld(Vec2 pixels) const;  // z is the camera's z
    // The visible rectangle in world units (min and max corners).
    Box2 VisibleArea() const;

    // The camera of the object named "Main Camera", else the first active camera.
    static Camera* Main(Engine& engine);
};

// Registers the component types of the engine core (the camera).
void RegisterCameraTypes();

}  // namespace fb
