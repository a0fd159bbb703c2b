/*
 * Describes Outline to the type system once, on first use, with its colour and shift.
 */
#include "platform/ui/Outline.h"

namespace fb {

const TypeInfo& Outline::StaticType() {
    static const TypeInfo type = TypeInfo::Define<Outline>("Outline")
                                     .Field("color", &Outline::color)
                                     .Field("distance", &Outline::distance);
    return type;
}

}  // namespace fb
