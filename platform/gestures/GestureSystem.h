#pragma once
// Routes this frame's pointer events to gestures. A pointer that goes down is tested
// against the colliders under it, seen through the main camera, nearest the viewer
// (smallest z) first; it belongs, until it lifts, to the gestures of the first hit
// object (or of the nearest parent) that carries any. A pointer that hits none goes
// to the gestures on the main camera's object. Pointers the UI claimed, and pointers
// that went down while the touch layer was off, reach no world gesture. The wheel
// goes to scale gestures the same way, at the pointer.
//
// Runs in the input phase after the UI (order 100); needs the physics system for the
// hit tests (without it only the camera's gestures receive touches).

#include <memory>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/base/Math.h"

namespace fb {

class Component;
class Engine;
class GameObject;
class Gesture;

class GestureSystem : public EngineSystem {
public:
    static constexpr int kOrder = 100;

    explicit GestureSystem(Engine& engine) : engine_(engine) {}

    int Order() const override { return kOrder; }
    void OnDispatchInput(Engine& engine) override;
    void OnSceneUnloading(Engine& engine) override;

    // The touch layer went off: world gestures under way are cancelled and their
    // pointers ignored until they lift.
    void CancelAll();
    bool TouchLayerOn() const;
    // The gestures a pointer going down at this screen position would go to.
    std::vector<Gesture*> GesturesAt(Vec2 screen) const;

private:
    struct Route {
        int pointer = 0;
        bool ignored = false;
        std::vector<std::weak_ptr<Component>> gestures;
    };
    Route* FindRoute(int pointer);
    void Feed(Route& route, int kind, int pointer, Vec2 position, double time);

    Engine& engine_;
    std::vector<Route> routes_;
};

}  // namespace fb
