#pragma once
// The switch between screen touches and the world's gestures. Touches reach world
// gestures (on objects' colliders, and full-screen ones on the main camera's object)
// only while the scene holds a touch layer and every touch layer is enabled.
// Switching it off cancels the world gestures under way; the UI keeps its touches.

#include "platform/core/Component.h"

namespace fb {

class TouchLayer : public Component {
public:
    static const TypeInfo& StaticType();

protected:
    void OnDisabled() override;
};

}  // namespace fb
