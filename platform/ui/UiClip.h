#pragma once
// Limits the drawing and the hits of everything below its object to the object's
// rectangle (a list that must not spill over its panel).

#include "platform/core/Component.h"

namespace fb {

class UiClip : public Component {
public:
    static const TypeInfo& StaticType();
};

}  // namespace fb
