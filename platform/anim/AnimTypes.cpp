#include "platform/anim/AnimTypes.h"

#include "platform/anim/Animator.h"
#include "platform/core/TypeInfo.h"

namespace fb {

void RegisterAnimTypes() { TypeRegistry::Global().Add<Animator>(); }

}  // namespace fb
