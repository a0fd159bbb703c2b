#pragma once
// An outline around the image or text on the same object: copies in `color`,
// shifted by `distance` (canvas units) in the four diagonal directions, drawn
// underneath. Switch it on and off with the component's enabled flag.

#include "platform/core/Component.h"

namespace fb {

class Outline : public Component {
public:
    static const TypeInfo& StaticType();

    Color color{0, 0, 0, 0.5f};
    Vec2 distance{1, 1};
};

}  // namespace fb
