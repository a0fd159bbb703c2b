/*
 * Turns the requests of audio sources into numbered voices on a backend and keeps a list of them
 * until they end. Play and PlayOneShot look the clip up through Resolve and pass it to Start,
 * which gives the voice an id, starts it on the backend and lists it. Stop, IsPlaying and the
 * volume updates find a source's voices in that list and address the backend by id. At the end of
 * a frame, ended voices are pruned first, then changed volumes go out to those that remain.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/audio/AudioSource.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/core/Engine.h"
#include "platform/base/Log.h"

namespace fb {
namespace {
float Level(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }  // NaN too becomes 0
}  // namespace

AudioSystem::AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend, ClipLibrary clips)
    : engine_(engine), backend_(std::move(backend)), clips_(std::move(clips)) {}

AudioSystem::~AudioSystem() = default;

double AudioSystem::Now() const { return engine_.Time().unscaledTime; }

NullAudioBackend* AudioSystem::Recorder() { return dynamic_cast<NullAudioBackend*>(backend_.get()); }

nlohmann::json AudioSystem::DumpJson() {
    nlohmann::json out;
    out["backend"] = BackendKind() == AudioBackendKind::Null ? "null" : "mixer";
    if (NullAudioBackend* r = Recorder()) out["records"] = r->RecordsJson();
    return out;
}

std::shared_ptr<const AudioClip> AudioSystem::Resolve(const ClipRef& clip) {
    if (clip.empty()) return nullptr;
    // Without a device only the clip's length counts: its samples are not made for it.
    auto found = backend_->Kind() == AudioBackendKind::Null ? clips_.Describe(clip.name) : clips_.Get(clip.name);
    if (!found) {
        // One line per name, not one per play; none where loading the sounds said it already.
        if (!clips_.Reported(clip.name) && reported_.insert(clip.name).second) {
            Log::Line("no clip named '" + clip.name + "' to play");
        }
    }
    return found;
}

void AudioSystem::Start(AudioSource& source, const std::shared_ptr<const AudioClip>& clip, bool loop, float scale,
                        bool oneShot) {
    VoiceStart v;
    v.id = nextVoice_++;
    v.clip = clip;
    v.loop = loop;
    // The inner clamp keeps an excessive source volume from cancelling the scale: volume 3 at
    // scale 0.4 gives 0.4, where clamping only the product 1.2 would give 1.
    v.volume = Level(Level(source.volume) * scale);
    v.oneShot = oneShot;
    v.owner = &source;
    v.source = source.Object().Path();
    backend_->Start(v, Now());
    // Listed even if the backend could not sound it; the next Prune drops it, since the backend
    // then reports it as not playing. The level just sent is kept, so OnFrameEnd sends nothing
    // until it changes.
    voices_.push_back({v.id, &source, source.weak_from_this(), scale, oneShot, v.volume});
}

void AudioSystem::Play(AudioSource& source) {
    for (const Voice& v : voices_) {
        // The backend is told before the entries are erased, because the ids it needs live only in
        // them.
        if (v.owner == &source && !v.oneShot) backend_->Stop(v.id, Now());
    }
    std::erase_if(voices_, [&](const Voice& v) { return v.owner == &source && !v.oneShot; });
    if (auto clip = Resolve(source.clip)) Start(source, clip, source.loop, 1.0f, false);
}

void AudioSystem::PlayOneShot(AudioSource& source, const ClipRef& clip, float volumeScale) {
    if (auto found = Resolve(clip)) Start(source, found, false, Level(volumeScale), true);
}

void AudioSystem::Stop(AudioSource& source) {
    for (const Voice& v : voices_) {
        if (v.owner == &source) backend_->Stop(v.id, Now());
    }
    std::erase_if(voices_, [&](const Voice& v) { return v.owner == &source; });
}

bool AudioSystem::IsPlaying(const AudioSource& source) const {
    return std::any_of(voices_.begin(), voices_.end(),
                       [&](const Voice& v) { return v.owner == &source && backend_->IsPlaying(v.id, Now()); });
}

void AudioSystem::SourceGone(const AudioSource& source) {
    Stop(const_cast<AudioSource&>(source));
    backend_->ForgetOwner(&source);
}

void AudioSystem::Prune() {
    backend_->Update(Now());
    // The weak reference tells whether the source still exists; the raw owner pointer serves only
    // for comparison.
    std::erase_if(voices_, [&](const Voice& v) { return v.source.expired() || !backend_->IsPlaying(v.id, Now()); });
}

void AudioSystem::OnFrameEnd(Engine&) {
    Prune();
    for (Voice& v : voices_) {
        auto source = v.source.lock();
        if (!source) continue;
        float level = Level(Level(static_cast<AudioSource&>(*source).volume) * v.scale);
        if (level != v.applied) {
            v.applied = level;
            backend_->SetVolume(v.id, level);
        }
    }
}

}  // namespace fb
