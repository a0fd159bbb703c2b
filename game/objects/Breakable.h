#pragma once
// A crate or block that a powered-up ball smashes. The breakable answers whether a hit
// breaks it (BrokenBy); the ball asks, then calls PlayBreakEffect and destroys the
// object. Kinds outside the named ones never break.

#include <cstdint>

#include "game/globals/BallStateTypes.h"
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

    // The relative speed from which a Spike ball breaks a crate or a block.
    static constexpr float SPIKE_BREAK_FORCE = 3.0f;

    // A Fire ball breaks a WoodenBox at any speed; a Spike ball breaks a WoodenBox or a
    // StoneBlock at a relative speed `force` of SPIKE_BREAK_FORCE or more; nothing else breaks.
    bool BrokenBy(BallStateTypes state, float force) const;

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
