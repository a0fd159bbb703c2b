/*
 * Describes Draggable to the type system, with its drag flag private.
 */
#include "platform/ui/Draggable.h"

namespace fb {

const TypeInfo& Draggable::StaticType() {
    static const TypeInfo type = TypeInfo::Define<Draggable>("Draggable").Private("_dragging", &Draggable::_dragging);
    return type;
}

}  // namespace fb
