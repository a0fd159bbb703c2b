/*
 * Writes finished clips to disk as small binary files and reads them back, refusing any file that
 * does not match in full. Store lays out a fixed header, the samples and a closing hash; Load
 * checks each of these before it builds a clip. Both go through Put and Get, so the field order
 * and widths in the two methods must change together.
 */
#include "platform/audio/ClipCache.h"

#include <filesystem>
#include <system_error>

#include "platform/base/Fnv1a.h"
#include "platform/data/AtomicFile.h"
#include "platform/data/GuardedFile.h"

namespace fb {
namespace {

constexpr std::string_view kMagic = "FBCLIP1\n";
constexpr std::string_view kSynthesizerVersion = "synthesizer 1";
// Ten minutes at the highest rate: anything longer is not one of our clips.
constexpr uint64_t kMostFrames = 10ull * 60 * 44100;
// The sum is 32, which puts the key at offset 8, the rate at 16, the flags at 20, the frame count
// at 24 and the first sample at 32.
constexpr size_t kHeader = 8 + 8 + 4 + 4 + 8;  // magic, key, rate, flags, frames

// Lowest byte first whatever the machine's own order: 22050 (0x5622) in 4 bytes becomes 22 56 00
// 00.
void Put(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

uint64_t Get(std::string_view in, size_t at, int bytes) {
    uint64_t v = 0;
    // Without the step through unsigned char, a byte of 0x80 or more could be sign-extended and
    // set all the higher bits.
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

}  // namespace

uint64_t ClipCache::KeyOf(std::string_view recipeBytes) { return fb::Fnv1a64Value(recipeBytes, fb::Fnv1a64Value(kSynthesizerVersion)); }

std::shared_ptr<const AudioClip> ClipCache::Load(const std::string& name, uint64_t key) const {
    if (!Enabled()) return nullptr;
    const FileBytes file = GuardedFile::Read(PathOf(name), kHeader + 2 * kMostFrames + 8);
    const std::string& bytes = file.bytes;
    if (!file.Ok() || bytes.size() < kHeader + 8) return nullptr;
    const std::string_view in(bytes);
    const uint64_t frames = Get(in, 24, 8);
    const uint64_t rate = Get(in, 16, 4);
    // The frame count is bounded before it is doubled, so a damaged count cannot overflow into a
    // size that happens to match.
    if (in.substr(0, 8) != kMagic || Get(in, 8, 8) != key || frames == 0 || frames > kMostFrames ||
        bytes.size() != kHeader + 2 * frames + 8 || (rate != 22050 && rate != 44100) ||
        Get(in, bytes.size() - 8, 8) != fb::Fnv1a64Value(in.substr(0, bytes.size() - 8))) {
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = static_cast<int>(rate);
    clip->seamless = (Get(in, 20, 4) & 1u) != 0;
    clip->samples.resize(frames);
    for (uint64_t i = 0; i < frames; ++i) clip->samples[i] = static_cast<int16_t>(Get(in, kHeader + 2 * i, 2));
    return clip;
}

bool ClipCache::Store(const AudioClip& clip, uint64_t key, std::string& error) const {
    // A disabled cache counts as success, so the caller has no error to log.
    if (!Enabled()) return true;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) {
        error = folder_ + ": cannot make the folder: " + ec.message();
        return false;
    }
    std::string out(kMagic);
    Put(out, key, 8);
    Put(out, static_cast<uint64_t>(clip.sampleRate), 4);
    Put(out, clip.seamless ? 1 : 0, 4);
    Put(out, clip.samples.size(), 8);
    out.reserve(kHeader + 2 * clip.samples.size() + 8);
    for (int16_t s : clip.samples) Put(out, static_cast<uint16_t>(s), 2);
    // The hash covers everything written so far, which is why Load hashes all but the last 8
    // bytes.
    Put(out, fb::Fnv1a64Value(out), 8);
    if (AtomicFile::Write(PathOf(clip.name), out, error)) return true;
    error = PathOf(clip.name) + ": " + error;
    return false;
}

}  // namespace fb
