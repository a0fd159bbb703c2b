#pragma once

namespace fb {

// Adds Animator to the type registry.
void RegisterAnimTypes();

}  // namespace fb
