/*
 * Decides whether a ball breaks this object and plays the break effect once. BrokenBy only reads
 * Type and changes nothing, while PlayBreakEffect marks the object broken but leaves destroying it
 * to the caller. The sound goes through the source fetched in OnStart.
 */
#include "game/objects/Breakable.h"

#include "game/audio/GlobalSound.h"
#include "game/audio/GlobalSoundPlayer.h"
#include "platform/core/Engine.h"

namespace game {

const fb::TypeInfo& Breakable::StaticType() {
    static const fb::TypeInfo type =
        fb::TypeInfo::Define<Breakable>("Breakable")
            .Field("BreakEffect", &Breakable::BreakEffect)
            .Field("BreakSound", &Breakable::BreakSound)
            .Enum("Type", &Breakable::Type, "BreakableTypes", {{"Undefined", 0}, {"WoodenBox", 1}, {"StoneBlock", 2}})
            .Private("_audioSource", &Breakable::_audioSource)
            .Private("_broken", &Breakable::_broken)
            .Op("PlayBreakEffect", &Breakable::PlayBreakEffect);
    return type;
}

bool Breakable::BrokenBy(BallStateTypes state, float force) const {
    switch (state) {
        case BallStateTypes::Spike:
            // The limit itself counts: 3.0 breaks the object, 2.9 does not.
            return (Type == BreakableTypes::WoodenBox || Type == BreakableTypes::StoneBlock) &&
                   force >= SPIKE_BREAK_FORCE;
        case BallStateTypes::Fire:
            return Type == BreakableTypes::WoodenBox;
        case BallStateTypes::Normal:
        case BallStateTypes::Electric:
            return false;
    }
    // Reached only by a state value outside the named ones.
    return false;
}

void Breakable::OnStart() { _audioSource = GlobalSound::InstanceSource(); }

void Breakable::PlayBreakEffect() {
    if (_broken || IsDestroyed() || Object().IsDestroyed()) return;
    // Set before the BreakEffect check, so a call without an effect uses up the single break too.
    _broken = true;
    if (BreakEffect.empty()) return;
    GetEngine().Instantiate(BreakEffect, Object().Position(), 0);
    GlobalSoundPlayer::PlaySound(_audioSource, BreakSound);
}

}  // namespace game
