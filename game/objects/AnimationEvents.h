#pragma once
// Removes an effect object (explosion, break effect, floating text) when its one-shot
// animation ends: the clip's end event calls OnAnimationFinished.

#include "platform/core/Component.h"

namespace game {

class AnimationEvents : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    void OnAnimationFinished();
};

}  // namespace game
