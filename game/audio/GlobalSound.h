#pragma once
// The effects player that outlives scene changes. Its object's audio source is the
// shared source every one-shot effect plays on; `ErrorSound` is the refusal sound.
// The first one created stays for good; later ones remove themselves.

#include "game/audio/LastingPlayer.h"

namespace game {

class GlobalSound : public LastingPlayer<GlobalSound> {
public:
    static const fb::TypeInfo& StaticType();

    fb::ClipRef ErrorSound;
};

}  // namespace game
