#pragma once
// The music player that outlives scene changes. Every scene with music carries
// its own music object (this component and an audio source with that scene's
// clip); the first one created stays and plays, later ones hand their clip over
// (switching only when it is another clip) and remove themselves.

#include "game/audio/LastingPlayer.h"

namespace game {

class GlobalMusic : public LastingPlayer<GlobalMusic> {
public:
    static const fb::TypeInfo& StaticType();

protected:
    void HandOverTo(GlobalMusic& live) override;
    void OnBecameLive() override;
};

}  // namespace game
