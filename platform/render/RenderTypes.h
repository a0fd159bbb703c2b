#pragma once
// Registration of the render module: the renderer component types, and the
// check of image names used by scene files.

namespace fb {

// Adds SpriteRenderer, TextRenderer, LineRenderer, TerrainPath and
// ParticleEmitter to the type registry and registers the "image" names.
void RegisterRenderTypes();

}  // namespace fb
