#pragma once
// The backend without a device: nothing is heard, but every start, stop and end
// of a voice is recorded with its time (the engine's unscaled clock, seconds),
// clip, volume, loop flag and source, for tests and state dumps. A voice that does
// not loop ends at its start time plus the clip's duration.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace fb {

enum class AudioEvent { Play, OneShot, Stop, End };
const char* AudioEventName(AudioEvent event);  // "play", "oneshot", "stop", "end"

struct AudioRecord {
    double time = 0;
    AudioEvent event = AudioEvent::Play;
    std::string clip;
    float volume = 0;  // at the event; for stop and end, the last volume it had
    bool loop = false;
    std::string source;  // path of the source's object
    VoiceId voice = 0;
};

struct SoundingVoice {
    VoiceId voice = 0;
    std::string clip;
    float volume = 0;
    bool loop = false;
    bool oneShot = false;
    std::string source;
    double started = 0;
};

class NullAudioBackend : public AudioBackend {
public:
    AudioBackendKind Kind() const override { return AudioBackendKind::Null; }
    void Start(const VoiceStart& voice, double now) override;
    void SetVolume(VoiceId id, float volume) override;
    void Stop(VoiceId id, double now) override;
    bool IsPlaying(VoiceId id, double now) const override;
    void Update(double now) override;

    // Every event so far, in time order.
    const std::vector<AudioRecord>& Records() const { return records_; }
    std::vector<AudioRecord> TakeRecords();
    // The voices sounding now (as of the last call), oldest first.
    std::vector<SoundingVoice> Sounding() const;
    // [{"time": 1.25, "event": "play", "clip": "TuneMenu", "volume": 1, "loop": true,
    //   "source": "Music", "voice": 3}, ...]
    nlohmann::json RecordsJson() const;

private:
    struct Live {
        SoundingVoice voice;
        double duration = 0;
    };
    void Add(AudioRecord record);

    std::vector<Live> live_;
    std::vector<AudioRecord> records_;
};

}  // namespace fb
