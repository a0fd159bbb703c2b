#pragma once
// Entry points of the gestures folder.

namespace fb {

class Engine;
class GestureSystem;

// TapGesture, PanGesture, ScaleGesture, TouchLayer, TransformFollower.
void RegisterGestureTypes();
// Adds the GestureSystem (once). Hit tests use the physics world: install it too.
GestureSystem& InstallGestures(Engine& engine);

}  // namespace fb
