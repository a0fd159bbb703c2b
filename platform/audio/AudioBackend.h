#pragma once
// Where voices sound. The audio system decides what plays; a backend only starts,
// re-levels and stops voices: the mixer backend on a real device, the null backend
// (no device: CI, the headless runner) by keeping a record of everything.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"

namespace fb {

enum class AudioBackendKind { Null, Mixer };

using VoiceId = uint64_t;

struct VoiceStart {
    VoiceId id = 0;
    std::shared_ptr<const AudioClip> clip;
    bool loop = false;
    float volume = 1;      // 0..1, the source's volume times the one-shot's scale
    bool oneShot = false;  // false: the source's own clip (one at a time per source)
    const void* owner = nullptr;  // the source, so its own clip keeps to one channel
    std::string source;    // the source's object path, for records
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual AudioBackendKind Kind() const = 0;
    // `now` is real time in seconds (the engine's unscaled clock).
    virtual void Start(const VoiceStart& voice, double now) = 0;
    virtual void SetVolume(VoiceId id, float volume) = 0;
    virtual void Stop(VoiceId id, double now) = 0;
    // False once the voice has ended or was stopped.
    virtual bool IsPlaying(VoiceId id, double now) const = 0;
    // Once per frame: notice voices that have ended.
    virtual void Update(double /*now*/) {}
    // The source is gone; forget its channel.
    virtual void ForgetOwner(const void* /*owner*/) {}
};

}  // namespace fb
