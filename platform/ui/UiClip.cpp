/*
 * Registers a marker type without fields; PaintUi acts on its presence.
 */
#include "platform/ui/UiClip.h"

namespace fb {

const TypeInfo& UiClip::StaticType() {
    static const TypeInfo type = TypeInfo::Define<UiClip>("UiClip");
    return type;
}

}  // namespace fb
