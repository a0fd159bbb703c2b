#pragma once
// Registration of the UI's component types and installation of its system.

namespace fb {

class Engine;

// Canvas, RectTransform, UiImage, UiText, Outline, UiClip, Button, Toggle,
// ToggleGroup, Slider, TextInput, Draggable.
void RegisterUiTypes();
// Adds the UiSystem (Order UiSystem::kOrder = -100, before the world's gestures); it
// draws as the render system's overlay kUiOverlayOrder (100), in either install order.
void InstallUi(Engine& engine);

}  // namespace fb
