/*
 * Plays voices on a real device through SDL_mixer, one mixer channel to a voice. Open starts SDL
 * audio and the mixer, and hands the format they report to the constructor. Start converts the
 * clip to that format once, picks a channel and records the pairing in two directions:
 * voiceChannel_ from id to channel, channelVoice_ from channel to the latest id. Since channels
 * are reused, SetVolume, Stop and IsPlaying act only where both records agree.
 */
#include "platform/audio/MixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace fb {
namespace {
constexpr int kFirstChannels = 32;
constexpr int kMostChannels = 256;

// With no sound card ALSA writes its own eight lines to stderr before SDL gives up; the
// game says it once, in its own words. SDL loads ALSA by name, so the library it gets is
// the one loaded here, with a handler that swallows them while the device opens.
class QuietAlsa {
public:
    QuietAlsa() {
        // If the library or the function is not found, the pointers stay null and the device opens
        // with ALSA's messages as usual.
        library_ = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library_) return;
        setHandler_ = reinterpret_cast<SetHandler>(::dlsym(library_, "snd_lib_error_set_handler"));
        if (setHandler_) setHandler_(&Swallow);
    }
    ~QuietAlsa() {
        // The handler is put back before the library is closed, while the function pointer is
        // still valid.
        if (setHandler_) setHandler_(nullptr);  // ALSA's own handler again
        if (library_) ::dlclose(library_);
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    static void Swallow(const char*, int, const char*, int, const char*, ...) {}

    void* library_ = nullptr;
    SetHandler setHandler_ = nullptr;
};

int MixerVolume(float volume) {
    // Scales to the mixer's 0 to 128 and rounds to the nearest step: 0.3 gives 38.4, plus 0.5 is
    // 38.9, cut to 38.
    return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}
}  // namespace

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::Open(std::string& error) {
    // Lives until Open returns, so ALSA stays quiet on the failing paths as well as on success.
    const QuietAlsa quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    // Clips are converted to what the mixer reports here, which need not be what was asked for
    // above.
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0) {
        error = Mix_GetError();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::unique_ptr<MixerAudioBackend>(new MixerAudioBackend(frequency, format, channels));
}

MixerAudioBackend::MixerAudioBackend(int frequency, unsigned short format, int channels)
    : frequency_(frequency), format_(format), outputChannels_(channels) {
    channelVoice_.assign(static_cast<size_t>(Mix_AllocateChannels(kFirstChannels)), 0);
}

MixerAudioBackend::~MixerAudioBackend() {
    // Playback stops first, because channels may still be reading the chunks freed next; the mixer
    // is closed only after its chunks are gone.
    Mix_HaltChannel(-1);
    for (auto& [key, c] : chunks_) Mix_FreeChunk(c.chunk);
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudioBackend::ChunkOf(const std::shared_ptr<const AudioClip>& clip) {
    auto it = chunks_.find(clip.get());
    if (it != chunks_.end()) return it->second.chunk;
    if (clip->samples.empty()) return nullptr;

    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip->sampleRate, format_, static_cast<Uint8>(outputChannels_),
                          frequency_) < 0) {
        return nullptr;
    }
    const size_t bytes = clip->samples.size() * sizeof(int16_t);
    Converted c;
    c.clip = clip;
    // SDL converts in place, so the buffer needs room for the largest intermediate size, len_mult
    // times the input. Mono at 22050 turned into 16-bit stereo at 44100, for instance, ends four
    // times as long.
    c.bytes.resize(bytes * static_cast<size_t>(std::max(1, cvt.len_mult)));
    std::memcpy(c.bytes.data(), clip->samples.data(), bytes);
    size_t length = bytes;
    if (cvt.needed) {
        cvt.len = static_cast<int>(bytes);
        cvt.buf = c.bytes.data();
        if (SDL_ConvertAudio(&cvt) != 0) return nullptr;
        length = static_cast<size_t>(cvt.len_cvt);
    }
    c.bytes.resize(length);
    c.bytes.shrink_to_fit();  // the conversion's room is several times the sound (14 MB for a tune)
    // The chunk points into these bytes and does not copy them, so they take their final size
    // first and must stay put as long as the chunk is used.
    c.chunk = Mix_QuickLoad_RAW(c.bytes.data(), static_cast<Uint32>(length));
    if (!c.chunk) return nullptr;
    Mix_Chunk* chunk = c.chunk;
    chunks_.emplace(clip.get(), std::move(c));
    return chunk;
}

int MixerAudioBackend::FreeChannel() {
    for (size_t ch = 0; ch < channelVoice_.size(); ++ch) {
        if (!Mix_Playing(static_cast<int>(ch))) return static_cast<int>(ch);
    }
    // With every channel busy the pool doubles, up to the limit, and the first new channel has the
    // old count as its index: 32 busy channels become 64 and channel 32 is returned. At 256 the
    // answer is -1.
    const int have = static_cast<int>(channelVoice_.size());
    if (have >= kMostChannels) return -1;
    channelVoice_.resize(static_cast<size_t>(Mix_AllocateChannels(std::min(have * 2, kMostChannels))), 0);
    return have < static_cast<int>(channelVoice_.size()) ? have : -1;
}

void MixerAudioBackend::Start(const VoiceStart& voice, double) {
    if (!voice.clip) return;
    Mix_Chunk* chunk = ChunkOf(voice.clip);
    if (!chunk) return;
    int channel = -1;
    if (!voice.oneShot && voice.owner) {
        auto it = ownerChannel_.find(voice.owner);
        // A source's own clip goes back to its last channel if that is silent; if another sound
        // has it, a free one is found below.
        if (it != ownerChannel_.end() && !Mix_Playing(it->second)) channel = it->second;
    }
    if (channel < 0) channel = FreeChannel();
    if (channel < 0) return;  // every channel busy: this sound is dropped
    // Set before playing, or the sound would begin at the level the channel's previous voice left.
    Mix_Volume(channel, MixerVolume(voice.volume));
    if (Mix_PlayChannel(channel, chunk, voice.loop ? -1 : 0) < 0) return;
    // Overwriting the id cuts off the channel's earlier voice: a late Stop or SetVolume for it no
    // longer matches and cannot touch the new sound.
    channelVoice_[static_cast<size_t>(channel)] = voice.id;
    voiceChannel_[voice.id] = channel;
    if (!voice.oneShot && voice.owner) ownerChannel_[voice.owner] = channel;
}

void MixerAudioBackend::SetVolume(VoiceId id, float volume) {
    auto it = voiceChannel_.find(id);
    if (it != voiceChannel_.end() && channelVoice_[static_cast<size_t>(it->second)] == id) {
        Mix_Volume(it->second, MixerVolume(volume));
    }
}

void MixerAudioBackend::Stop(VoiceId id, double) {
    auto it = voiceChannel_.find(id);
    if (it == voiceChannel_.end()) return;
    // Halts only a channel that still belongs to this voice; the voice's own record goes either
    // way.
    if (channelVoice_[static_cast<size_t>(it->second)] == id) Mix_HaltChannel(it->second);
    voiceChannel_.erase(it);
}

bool MixerAudioBackend::IsPlaying(VoiceId id, double) const {
    auto it = voiceChannel_.find(id);
    return it != voiceChannel_.end() && channelVoice_[static_cast<size_t>(it->second)] == id &&
           Mix_Playing(it->second);
}

void MixerAudioBackend::Update(double now) {
    // Without this sweep voiceChannel_ would keep an entry for each sound that ran out by itself,
    // as only Stop removes one otherwise.
    for (auto it = voiceChannel_.begin(); it != voiceChannel_.end();) {
        if (!IsPlaying(it->first, now)) {
            it = voiceChannel_.erase(it);
        } else {
            ++it;
        }
    }
}

void MixerAudioBackend::ForgetOwner(const void* owner) { ownerChannel_.erase(owner); }

}  // namespace fb
