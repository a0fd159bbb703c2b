/*
 * Registers the image's fields by name with the type system; the drawing is done by PaintImage,
 * which reads these fields anew for each paint, so changes need no notification.
 */
#include "platform/ui/UiImage.h"

namespace fb {

const TypeInfo& UiImage::StaticType() {
    static const TypeInfo type = TypeInfo::Define<UiImage>("UiImage")
                                     .Field("color", &UiImage::color)
                                     .Field("image", &UiImage::image)
                                     .Field("cornerRadius", &UiImage::cornerRadius)
                                     .Field("preserveAspect", &UiImage::preserveAspect)
                                     .Field("raycastTarget", &UiImage::raycastTarget);
    return type;
}

}  // namespace fb
