/*
 * Destroys the whole object carrying this component, not just the component, once the operation
 * registered as OnAnimationFinished is called.
 */
#include "game/objects/AnimationEvents.h"

#include "platform/core/Engine.h"

namespace game {

const fb::TypeInfo& AnimationEvents::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<AnimationEvents>("AnimationEvents")
                                         .Op("OnAnimationFinished", &AnimationEvents::OnAnimationFinished);
    return type;
}

void AnimationEvents::OnAnimationFinished() { GetEngine().Destroy(&Object()); }

}  // namespace game
