/*
 * Simulates playback by arithmetic: live_ holds the voices taken to be sounding, records_ the
 * events so far. Nothing runs on its own; an end is noticed when Update is called, directly or
 * from Stop, and is then recorded at the moment it was due.
 */
#include "platform/audio/NullAudioBackend.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace fb {

const char* AudioEventName(AudioEvent event) {
    switch (event) {
        case AudioEvent::Play: return "play";
        case AudioEvent::OneShot: return "oneshot";
        case AudioEvent::Stop: return "stop";
        case AudioEvent::End: return "end";
    }
    return "?";
}

void NullAudioBackend::Add(AudioRecord record) {
    // Ends are noticed a little late; keep the record in time order.
    auto at = std::upper_bound(records_.begin(), records_.end(), record.time,
                               [](double t, const AudioRecord& r) { return t < r.time; });
    // upper_bound places an event after those of equal time, so events of one instant keep the
    // order they were added in.
    records_.insert(at, std::move(record));
}

void NullAudioBackend::Start(const VoiceStart& v, double now) {
    if (!v.clip) return;
    Live live;
    live.voice = {v.id, v.clip->name, v.volume, v.loop, v.oneShot, v.source, now};
    live.duration = v.clip->Duration();
    live_.push_back(live);
    Add({now, v.oneShot ? AudioEvent::OneShot : AudioEvent::Play, v.clip->name, v.volume, v.loop, v.source, v.id});
}

void NullAudioBackend::SetVolume(VoiceId id, float volume) {
    for (auto& l : live_) {
        if (l.voice.voice == id) l.voice.volume = volume;
    }
}

void NullAudioBackend::Stop(VoiceId id, double now) {
    // Voices that ran out by now are ended first, so stopping one of them records End at its due
    // time and not Stop.
    Update(now);
    auto it = std::find_if(live_.begin(), live_.end(), [&](const Live& l) { return l.voice.voice == id; });
    if (it == live_.end()) return;
    const SoundingVoice& v = it->voice;
    // v refers into live_, so the record is made before the erase.
    Add({now, AudioEvent::Stop, v.clip, v.volume, v.loop, v.source, v.voice});
    live_.erase(it);
}

bool NullAudioBackend::IsPlaying(VoiceId id, double now) const {
    for (const auto& l : live_) {
        // Answers from the clock and not from mere presence in live_, since an ended voice stays
        // there until the next Update.
        if (l.voice.voice == id) return l.voice.loop || now < l.voice.started + l.duration;
    }
    return false;
}

void NullAudioBackend::Update(double now) {
    for (auto it = live_.begin(); it != live_.end();) {
        const SoundingVoice& v = it->voice;
        double end = v.started + it->duration;
        // A 0.5 s clip started at 1.0 and noticed at 1.52 is recorded as ended at 1.5, ahead of a
        // Play logged at 1.51. A looping voice stays until it is stopped.
        if (!v.loop && now >= end) {
            Add({end, AudioEvent::End, v.clip, v.volume, v.loop, v.source, v.voice});
            it = live_.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<SoundingVoice> NullAudioBackend::Sounding() const {
    std::vector<SoundingVoice> out;
    for (const auto& l : live_) out.push_back(l.voice);
    return out;
}

std::vector<AudioRecord> NullAudioBackend::TakeRecords() {
    std::vector<AudioRecord> out;
    // The swap leaves records_ empty, so an event is handed out once; live voices are untouched.
    out.swap(records_);
    return out;
}

nlohmann::json NullAudioBackend::RecordsJson() const {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& r : records_) {
        out.push_back({{"time", r.time},
                       {"event", AudioEventName(r.event)},
                       {"clip", r.clip},
                       {"volume", r.volume},
                       {"loop", r.loop},
                       {"source", r.source},
                       {"voice", r.voice}});
    }
    return out;
}

}  // namespace fb
