#pragma once
// A sound described as data (content/sounds/NAME.json): timed layers of one
// oscillator each, and note tracks for tunes. The synthesiser turns a recipe into
// samples; the same recipe always gives the same samples.
//
// File format (every key optional unless said; unknown keys are refused):
//   sampleRate 22050 | 44100, seed (int), gain (0..4), loop (bool: tails wrap to the
//   start so the clip loops without a seam), length (s; default: until the last
//   sound ends, or a tune's whole bars), tempo (beats per minute, for tracks),
//   layers: [{sound keys..., start (s), length (s, held time before release)}],
//   tracks: [{sound keys..., gate (0..1 of each note held), transpose (semitones),
//             notes: "C4:1 E4+G4:0.5 -:1 x:0.5"}]
//   sound keys: wave (sine|square|triangle|saw|noise), frequency (Hz; noise: how often
//   a new value is drawn, 0 = every sample), frequencyEnd (Hz, sweep target), sweep
//   (exponential|linear), sweepTime (s), duty (square, 0.05..0.95), volume (0..1),
//   attack, decay, sustain (0..1), release, vibratoRate (Hz), vibratoDepth
//   (semitones), lowpass, lowpassEnd, highpass (cut-off Hz; 0 = off).
// In notes, "-" is a rest and "x" plays the sound's own frequency (drums); a track
// shorter than the tune repeats. At most kMaxLayers layers, kMaxTracks tracks, kMaxNotes
// notes a track, kMaxVoices notes a chord and kMaxVoiceSeconds of voices in all.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace fb {

// A refused recipe: the message names the file and the JSON path.
class RecipeError : public std::runtime_error {
public:
    explicit RecipeError(const std::string& message) : std::runtime_error(message) {}
};

enum class Wave { Sine, Square, Triangle, Saw, Noise };
enum class SweepCurve { Exponential, Linear };

// How one voice sounds.
struct SoundShape {
    Wave wave = Wave::Sine;
    float frequency = 440;
    float frequencyEnd = 0;  // 0: no sweep
    SweepCurve sweep = SweepCurve::Exponential;
    float sweepTime = 0;  // 0: over the whole voice
    float duty = 0.5f;
    float volume = 1;
    float attack = 0.005f;
    float decay = 0;
    float sustain = 1;
    float release = 0.03f;
    float vibratoRate = 0;
    float vibratoDepth = 0;
    float lowpass = 0;
    float lowpassEnd = 0;  // 0: the cut-off stays put
    float highpass = 0;
};

struct SoundLayer {
    SoundShape shape;
    float start = 0;     // seconds into the clip
    float length = 0.1f;  // held time; the release follows
};

struct TuneNote {
    std::vector<float> frequencies;  // one per voice of a chord
    float startBeat = 0;
    float beats = 1;
};

struct TuneTrack {
    SoundShape shape;
    float gate = 0.9f;
    std::vector<TuneNote> notes;
    float beats = 0;  // length of one pass, rests included
};

struct SoundRecipe {
    // Bounds of a recipe, so that no sound takes long to make: more is refused, naming the place.
    static constexpr size_t kMaxLayers = 16;
    static constexpr size_t kMaxTracks = 8;
    static constexpr size_t kMaxNotes = 512;  // of one track
    static constexpr size_t kMaxVoices = 4;   // of one chord
    // Seconds of voices to make, at 22050 Hz: twice the busiest shipped tune (137), a quarter of a
    // second of synthesis at the first play at most (bench/caps).
    static constexpr double kMaxVoiceSeconds = 300;

    int sampleRate = 22050;
    uint32_t seed = 1;
    float gain = 1;
    bool loop = false;
    float length = 0;
    float tempo = 120;
    std::vector<SoundLayer> layers;
    std::vector<TuneTrack> tracks;

    // `file` is only for messages. Throws RecipeError.
    static SoundRecipe Parse(const nlohmann::json& recipe, const std::string& file);
    // Reads and parses a file. Throws RecipeError (also for unreadable files and bad JSON).
    static SoundRecipe Load(const std::string& path);

    // Length of one pass of the tune in beats (the longest track).
    float TuneBeats() const;
    // The seconds of sound its voices make together (layers, and each track's chords through the
    // tune), at the share of 22050 Hz its sample rate is: what making its samples costs.
    double VoiceSeconds() const;
};

// The frequency of a note name such as "A4" (440 Hz), "C#5" or "Bb3"; false if it is none.
bool NoteFrequency(const std::string& name, float& hz);

}  // namespace fb
