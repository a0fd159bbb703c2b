/*
 * Registers the layer's type and, when a layer is disabled, tells the engine's gesture system, if
 * there is one, to cancel everything.
 */
#include "platform/gestures/TouchLayer.h"

#include "platform/core/Engine.h"
#include "platform/gestures/GestureSystem.h"

namespace fb {

const TypeInfo& TouchLayer::StaticType() {
    static const TypeInfo type = TypeInfo::Define<TouchLayer>("TouchLayer");
    return type;
}

void TouchLayer::OnDisabled() {
    if (auto* system = GetEngine().GetSystem<GestureSystem>()) system->CancelAll();
}

}  // namespace fb
