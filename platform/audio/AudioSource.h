#pragma once
// A sound emitter on a scene object: its own clip (played with Play, looping or
// not) and any number of overlapping one-shots. `volume` is read live: changing it
// re-levels the sounds it is playing from the end of the frame. `loop` and `clip`
// are read when Play starts. Disabling or destroying the source stops its sounds.
// Without an installed audio system nothing plays.

#include "platform/core/Component.h"

namespace fb {

class AudioSource : public Component {
public:
    static const TypeInfo& StaticType();

    ClipRef clip;
    float volume = 1.0f;  // 0..1
    bool loop = false;
    // Play the clip at start-up, and again whenever the source is re-enabled later.
    bool playOnStart = false;

    // Starts `clip` from its beginning, ending what the source's own clip was playing
    // (one-shots go on). An empty clip only ends it.
    void Play();
    // Plays `oneShot` once at volume × volumeScale, over whatever is playing.
    void PlayOneShot(const ClipRef& oneShot, float volumeScale = 1.0f);
    // Ends everything the source plays (its clip and its one-shots).
    void Stop();
    // Whether anything the source started is still sounding.
    bool IsPlaying() const;

protected:
    void OnStart() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    bool _started = false;
};

}  // namespace fb
