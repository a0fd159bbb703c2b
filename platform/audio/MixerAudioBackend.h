#pragma once
// The backend on a real audio device, mixed by SDL2_mixer. Every voice takes a
// mixer channel: a source's own clip (and its loop) keeps to the channel that
// source used last; one-shots take any free channel, so they overlap. Volume is
// set per channel. Clips are converted once to the device's format and kept.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"

struct Mix_Chunk;

namespace fb {

class MixerAudioBackend : public AudioBackend {
public:
    // Opens the default device; nullptr with the reason when there is none.
    static std::unique_ptr<MixerAudioBackend> Open(std::string& error);
    ~MixerAudioBackend() override;
    MixerAudioBackend(const MixerAudioBackend&) = delete;
    MixerAudioBackend& operator=(const MixerAudioBackend&) = delete;

    AudioBackendKind Kind() const override { return AudioBackendKind::Mixer; }
    void Start(const VoiceStart& voice, double now) override;
    void SetVolume(VoiceId id, float volume) override;
    void Stop(VoiceId id, double now) override;
    bool IsPlaying(VoiceId id, double now) const override;
    void Update(double now) override;
    void ForgetOwner(const void* owner) override;

    int Channels() const { return static_cast<int>(channelVoice_.size()); }

private:
    MixerAudioBackend(int frequency, unsigned short format, int channels);
    struct Converted {
        std::shared_ptr<const AudioClip> clip;  // keeps the key alive
        std::vector<unsigned char> bytes;
        Mix_Chunk* chunk = nullptr;
    };
    Mix_Chunk* ChunkOf(const std::shared_ptr<const AudioClip>& clip);
    int FreeChannel();

    int frequency_;
    unsigned short format_;
    int outputChannels_;
    std::map<const AudioClip*, Converted> chunks_;
    std::vector<VoiceId> channelVoice_;  // the voice each channel last started
    std::map<VoiceId, int> voiceChannel_;
    std::map<const void*, int> ownerChannel_;
};

}  // namespace fb
