#pragma once
// The audio system: the clips (content/sounds), the backend, and every voice the
// scene's audio sources have started. Once per frame it lets ended voices go and
// carries each source's current volume to its sounding voices.
//
// Sounds run on real time: a time scale of 0 (a pause panel) does not pause them,
// so music and a one-shot that has begun carry on under the panel.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/ClipLibrary.h"
#include "platform/core/Assets.h"
#include "platform/core/EngineSystem.h"

namespace fb {

class AudioSource;
class Component;
class Engine;
class NullAudioBackend;

class AudioSystem : public EngineSystem {
public:
    AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend, ClipLibrary clips);
    ~AudioSystem() override;

    int Order() const override { return 900; }
    void OnFrameEnd(Engine& engine) override;

    ClipLibrary& Clips() { return clips_; }
    AudioBackend& Backend() { return *backend_; }
    AudioBackendKind BackendKind() const { return backend_->Kind(); }
    // The record of the null backend; nullptr when a device plays the sounds.
    NullAudioBackend* Recorder();
    // {"backend": "null"|"mixer", "records": [...]} (records only without a device).
    nlohmann::json DumpJson();

    // Used by AudioSource.
    void Play(AudioSource& source);
    void PlayOneShot(AudioSource& source, const ClipRef& clip, float volumeScale);
    void Stop(AudioSource& source);
    bool IsPlaying(const AudioSource& source) const;
    void SourceGone(const AudioSource& source);

private:
    struct Voice {
        VoiceId id;
        const AudioSource* owner;
        std::weak_ptr<Component> source;
        float scale;
        bool oneShot;
        float applied;
    };
    double Now() const;
    std::shared_ptr<const AudioClip> Resolve(const ClipRef& clip);
    void Start(AudioSource& source, const std::shared_ptr<const AudioClip>& clip, bool loop, float scale,
               bool oneShot);
    void Prune();

    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    ClipLibrary clips_;
    std::vector<Voice> voices_;
    VoiceId nextVoice_ = 1;
    std::set<std::string> reported_;
};

}  // namespace fb
