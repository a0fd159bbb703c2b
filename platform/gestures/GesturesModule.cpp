/*
 * Adds the gesture components to the global type registry and puts a GestureSystem into an engine.
 * The two functions do not call each other, so a program that needs both must call both.
 */
#include "platform/gestures/GesturesModule.h"

#include "platform/core/Engine.h"
#include "platform/gestures/GestureSystem.h"
#include "platform/gestures/PanGesture.h"
#include "platform/gestures/ScaleGesture.h"
#include "platform/gestures/TapGesture.h"
#include "platform/gestures/TouchLayer.h"
#include "platform/gestures/TransformFollower.h"

namespace fb {

void RegisterGestureTypes() {
    TypeRegistry& r = TypeRegistry::Global();
    r.Add<TapGesture>();
    r.Add<PanGesture>();
    r.Add<ScaleGesture>();
    r.Add<TouchLayer>();
    r.Add<TransformFollower>();
}

GestureSystem& InstallGestures(Engine& engine) {
    if (GestureSystem* existing = engine.GetSystem<GestureSystem>()) return *existing;
    auto system = std::make_unique<GestureSystem>(engine);
    // Taken before the move, which leaves `system` empty.
    GestureSystem& s = *system;
    engine.AddSystem(std::move(system));
    return s;
}

}  // namespace fb
