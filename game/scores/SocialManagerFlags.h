#pragma once
// The score service's request flags: any part of the game raises one to have the
// score service do that work at its next physics step (authenticate the device, send
// the player's name, post the distance or the smash total). Plain statics, read and
// cleared on the main thread only. The score service manager uses these four.

namespace game {

struct SocialManagerFlags {
    SocialManagerFlags() = delete;
    static inline bool Synchronise_DeviceAuthentiction = true;
    static inline bool Synchronise_UserName = false;
    static inline bool Synchronise_DistanceScore = false;
    static inline bool Synchronise_BatSmashScore = false;
};

}  // namespace game
