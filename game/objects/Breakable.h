#pragma once
// A crate or block that a powered-up ball smashes. The ball decides whether it
// breaks, calls PlayBreakEffect and then destroys the object. Kinds outside the
// named ones never break.

#include <cstdint>

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"

namespace game {

class Breakable : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    enum class BreakableTypes : int32_t { Undefined = 0, WoodenBox = 1, StoneBlock = 2 };

    fb::TemplateRef BreakEffect;
    fb::ClipRef BreakSound;
    BreakableTypes Type = BreakableTypes::Undefined;

    // Without a BreakEffect nothing happens, not even the sound; otherwise the effect
    // appears at the breakable (no rotation) and BreakSound plays on the shared source.
    // A breakable breaks once: later calls, and calls once its object is on its way
    // out, do nothing.
    void PlayBreakEffect();

protected:
    void OnStart() override;

private:
    fb::Ref<fb::AudioSource> _audioSource;  // the shared effects source
    bool _broken = false;
};

}  // namespace game
