/*
 * Maps between world units and screen pixels for a view centred on the owning object's position,
 * with one scale for both axes taken from the screen height. Finding the main camera goes by
 * object name first, then by component type.
 */
#include "platform/camera/Camera.h"

#include "platform/core/Engine.h"

namespace fb {

const TypeInfo& Camera::StaticType() {
    static const TypeInfo type = TypeInfo::Define<Camera>("Camera")
                                     .Field("size", &Camera::size)
                                     .Field("background", &Camera::background);
    return type;
}

float Camera::PixelsPerUnit() const {
    // The floor keeps the division finite for a zero, negative or NaN size. With size 5 on a 600
    // pixel high screen the result is 600 / 10 = 60 pixels per unit.
    float s = size > 1e-6f ? size : 1e-6f;
    return static_cast<float>(GetEngine().ScreenHeight()) / (2.0f * s);
}

Vec2 Camera::WorldToScreen(Vec3 world) const {
    const Engine& e = GetEngine();
    Vec3 c = Object().Position();
    float ppu = PixelsPerUnit();
    return {(world.x - c.x) * ppu + e.ScreenWidth() * 0.5f, (world.y - c.y) * ppu + e.ScreenHeight() * 0.5f};
}

Vec3 Camera::ScreenToWorld(Vec2 pixels) const {
    const Engine& e = GetEngine();
    Vec3 c = Object().Position();
    float ppu = PixelsPerUnit();
    return {(pixels.x - e.ScreenWidth() * 0.5f) / ppu + c.x, (pixels.y - e.ScreenHeight() * 0.5f) / ppu + c.y, c.z};
}

Box2 Camera::VisibleArea() const {
    const Engine& e = GetEngine();
    Vec3 c = Object().Position();
    float halfH = size;
    float halfW = size * static_cast<float>(e.ScreenWidth()) / static_cast<float>(e.ScreenHeight());
    return {c.xy(), {halfW, halfH}};
}

Camera* Camera::Main(Engine& engine) {
    if (GameObject* o = engine.Find("Main Camera")) {
        if (auto* c = o->GetComponent<Camera>()) return c;
    }
    return engine.FindComponent<Camera>();
}

void RegisterCameraTypes() { TypeRegistry::Global().Add<Camera>(); }

}  // namespace fb
