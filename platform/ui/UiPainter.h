#pragma once
// Draws every canvas in draw order through the renderer's drawing API: images and
// panels, labels, text fields with their caret, outlines underneath, clipping by
// UiClip. Rotated elements draw as their axis-aligned box.

namespace fb {

class DrawContext;
class Engine;

// The UI's place among the renderer's overlays (after the world).
constexpr int kUiOverlayOrder = 100;

void PaintUi(Engine& engine, DrawContext& dc);

}  // namespace fb
