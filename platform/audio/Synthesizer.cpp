/*
 * Turns a recipe into 16-bit samples. PlanOf lists every voice with its start, pitch and noise
 * seed and settles the clip's length; RenderVoice then adds the voices one by one into a shared
 * float buffer, which Render fades, scales and clamps. The voices point into the recipe, so it
 * must stay alive and unchanged until rendering ends. Random values come only from seeds derived
 * from the recipe, so rendering one again repeats its noise.
 */
#include "platform/audio/Synthesizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace fb {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Moves the state on by a fixed step and returns a scrambled copy of it, so the same start gives
// the same series.
uint64_t SplitMix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The seed of one voice: where it sits in the recipe, so that editing one layer
// leaves the noise of the others as it was.
uint64_t VoiceSeed(uint32_t recipeSeed, uint64_t group, uint64_t index, uint64_t sub) {
    // Group is 1 for layers and 2 for tracks. A track's sub holds the note count times 16 plus the
    // chord voice, which leaves room for the four voices of a chord.
    uint64_t s = (static_cast<uint64_t>(recipeSeed) << 32) ^ (group << 60) ^ (index << 20) ^ sub;
    SplitMix(s);
    return s;
}

// Band-limited step correction for the square and saw edges.
double PolyBlep(double t, double dt) {
    // t is the phase from 0 to 1 and dt its step per sample. Only the samples within one step of
    // the wrap are changed: with dt 0.1, t 0.05 gives -0.25 and t 0.95 gives 0.25.
    if (dt <= 0) return 0;
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0;
}

// Holds a pointer to the shape, not a copy; pitch is kept apart because the notes of a track share
// one shape.
struct Voice {
    const SoundShape* shape;
    double start;      // seconds
    double held;       // seconds before the release
    double frequency;  // Hz at the start (0 for noise drawn every sample)
    double frequencyEnd;
    uint64_t seed;
};

// Rises in a line to 1, then falls along a square curve: with sustain 0.5 the middle of the decay
// is at 0.625. An attack or decay of 0 fails its test, so nothing is divided by zero.
double EnvelopeHeld(const SoundShape& s, double t) {
    if (t < s.attack) return t / s.attack;
    t -= s.attack;
    if (t < s.decay) {
        double u = 1.0 - t / s.decay;
        return s.sustain + (1.0 - s.sustain) * u * u;
    }
    return s.sustain;
}

double Envelope(const SoundShape& s, double t, double held) {
    if (t < held) return EnvelopeHeld(s, t);
    if (s.release <= 0) return 0;
    double u = 1.0 - (t - held) / s.release;
    if (u <= 0) return 0;
    return EnvelopeHeld(s, held) * u * u;
}

void RenderVoice(const Voice& v, int rate, bool wrap, std::vector<float>& mix) {
    const SoundShape& s = *v.shape;
    const double total = v.held + s.release;
    const int64_t first = std::llround(v.start * rate);
    const int64_t count = static_cast<int64_t>(std::ceil(total * rate));
    const int64_t n = static_cast<int64_t>(mix.size());
    // An empty buffer must stop here, as the wrap below divides by its size.
    if (count <= 0 || n == 0) return;

    // Without a sweep time the pitch moves over the whole voice, release included.
    const double sweepTime = s.sweepTime > 0 ? s.sweepTime : total;
    const bool sweeps = v.frequencyEnd > 0 && v.frequency > 0;
    const double sweepLog = sweeps ? std::log(v.frequencyEnd / v.frequency) : 0;
    const bool filterSweeps = s.lowpass > 0 && s.lowpassEnd > 0;
    const double filterLog = filterSweeps ? std::log(static_cast<double>(s.lowpassEnd) / s.lowpass) : 0;
    // The share of the gap a one-pole filter closes per sample, about 0.25 for 1000 Hz at a rate
    // of 22050. 0 means the filter is off.
    const double highA = s.highpass > 0 ? 1.0 - std::exp(-kTwoPi * s.highpass / rate) : 0;
    double lowA = s.lowpass > 0 ? 1.0 - std::exp(-kTwoPi * s.lowpass / rate) : 0;

    uint64_t rng = v.seed;
    double phase = 0;
    double noise = 0;
    double low = 0, high = 0;
    bool firstNoise = true;
    for (int64_t i = 0; i < count; ++i) {
        int64_t at = first + i;
        // In a loop the tail carries on at the start of the clip. The remainder also covers tails
        // longer than the clip, which go round more than once.
        if (at >= n) {
            if (!wrap) break;
            at %= n;
        }
        const double t = static_cast<double>(i) / rate;
        const double env = Envelope(s, t, v.held);

        double f = v.frequency;
        // Halfway from 200 to 800 Hz an exponential sweep is at 400 and a linear one at 500. After
        // the sweep time the pitch stays at its end.
        if (sweeps) {
            double u = std::min(t / sweepTime, 1.0);
            f = s.sweep == SweepCurve::Exponential ? v.frequency * std::exp(u * sweepLog)
                                                    : v.frequency + (v.frequencyEnd - v.frequency) * u;
        }
        if (s.vibratoDepth > 0 && s.vibratoRate > 0) {
            f *= std::exp2(s.vibratoDepth / 12.0 * std::sin(kTwoPi * s.vibratoRate * t));
        }
        const double dt = f / rate;

        double x = 0;
        switch (s.wave) {
            case Wave::Sine: x = std::sin(kTwoPi * phase); break;
            case Wave::Saw: x = 2.0 * phase - 1.0 - PolyBlep(phase, dt); break;
            case Wave::Square: {
                // The phase as seen from the falling edge at `duty`, so the same correction,
                // subtracted, also smooths the fall.
                double fall = phase + 1.0 - s.duty;
                if (fall >= 1.0) fall -= 1.0;
                x = (phase < s.duty ? 1.0 : -1.0) + PolyBlep(phase, dt) - PolyBlep(fall, dt);
                break;
            }
            case Wave::Triangle: {
                // The quarter shift makes the wave start at 0 and not at a peak, which would
                // click.
                double p = phase + 0.25;
                if (p >= 1.0) p -= 1.0;
                x = 4.0 * std::fabs(p - 0.5) - 1.0;
                break;
            }
            case Wave::Noise: {
                // Draws when this sample's step would complete a cycle, so noise at 2205 Hz and a
                // rate of 22050 holds each value for about ten samples.
                if (firstNoise || f <= 0 || phase + dt >= 1.0) {
                    // Keeps the top 24 bits and maps them to the range from -1 up to just below 1.
                    noise = static_cast<double>(SplitMix(rng) >> 40) / static_cast<double>(1 << 23) - 1.0;
                    firstNoise = false;
                }
                x = noise;
                break;
            }
        }
        phase += dt;
        phase -= std::floor(phase);

        if (filterSweeps) {
            // Runs over the whole voice; sweepTime applies to the pitch alone.
            double fc = s.lowpass * std::exp(std::min(t / total, 1.0) * filterLog);
            lowA = 1.0 - std::exp(-kTwoPi * fc / rate);
        }
        if (lowA > 0) {
            low += lowA * (x - low);
            x = low;
        }
        if (highA > 0) {
            // Follows the slow part of the signal, which is then taken away, leaving the highs.
            high += highA * (x - high);
            x -= high;
        }
        // Voices add up and may pass 1 here; Render limits the sum.
        mix[static_cast<size_t>(at)] += static_cast<float>(x * env * s.volume);
    }
}

// Every voice of the recipe and the clip's length in samples.
struct Plan {
    std::vector<Voice> voices;
    size_t count = 1;
};

Plan PlanOf(const SoundRecipe& recipe) {
    const int rate = recipe.sampleRate;
    const double beat = 60.0 / recipe.tempo;
    const double tuneBeats = recipe.TuneBeats();

    Plan plan;
    std::vector<Voice>& voices = plan.voices;
    for (size_t i = 0; i < recipe.layers.size(); ++i) {
        const SoundLayer& l = recipe.layers[i];
        voices.push_back({&l.shape, l.start, l.length, l.shape.frequency, l.shape.frequencyEnd,
                          VoiceSeed(recipe.seed, 1, i, 0)});
    }
    for (size_t ti = 0; ti < recipe.tracks.size(); ++ti) {
        const TuneTrack& track = recipe.tracks[ti];
        // Kept as a ratio so each note sweeps by the same interval: a shape going from 440 to 220
        // Hz takes a 262 Hz note down to 131.
        const double sweepRatio =
            track.shape.frequencyEnd > 0 && track.shape.frequency > 0 ? track.shape.frequencyEnd / track.shape.frequency
                                                                      : 0;
        uint64_t index = 0;
        // Repeats a short track until the tune is full: 3 beats in a tune of 8 start at 0, 3 and
        // 6, and notes that would start at beat 8 or later are dropped.
        for (int pass = 0; pass * track.beats < tuneBeats; ++pass) {
            for (const TuneNote& note : track.notes) {
                const double startBeat = pass * track.beats + note.startBeat;
                if (startBeat >= tuneBeats) break;
                for (size_t c = 0; c < note.frequencies.size(); ++c) {
                    double f = note.frequencies[c] > 0 ? note.frequencies[c] : track.shape.frequency;
                    // At tempo 120 and gate 0.9 a note of one beat is held for 0.45 s of its 0.5
                    // s.
                    voices.push_back({&track.shape, startBeat * beat, note.beats * beat * track.gate, f,
                                      sweepRatio > 0 ? f * sweepRatio : 0, VoiceSeed(recipe.seed, 2, ti, (index << 4) + c)});
                }
                ++index;
            }
        }
    }

    // A given length wins. A looped tune otherwise lasts exactly its beats, so the seam falls on
    // the beat and the tails wrap; anything else lasts until its last release ends.
    double seconds = recipe.length;
    if (seconds <= 0 && recipe.loop && !recipe.tracks.empty()) seconds = tuneBeats * beat;
    if (seconds <= 0) {
        for (const Voice& v : voices) seconds = std::max(seconds, v.start + v.held + v.shape->release);
    }
    plan.count = std::max<size_t>(1, static_cast<size_t>(std::llround(seconds * rate)));
    return plan;
}

}  // namespace

// Uses the same plan as Render, so the two lengths agree, and no samples are made.
size_t Synthesizer::Frames(const SoundRecipe& recipe) { return PlanOf(recipe).count; }

AudioClip Synthesizer::Render(const SoundRecipe& recipe, std::string name) {
    const int rate = recipe.sampleRate;
    const Plan plan = PlanOf(recipe);
    const size_t count = plan.count;

    std::vector<float> mix(count, 0.0f);
    for (const Voice& v : plan.voices) RenderVoice(v, rate, recipe.loop, mix);

    // A clip cut short by its length ends in a brief fade rather than a click.
    if (!recipe.loop && recipe.length > 0) {
        // 55 samples at 22050, or the whole clip if it is shorter. The loop runs backwards from
        // the last sample, which becomes 0.
        const size_t fade = std::min(count, static_cast<size_t>(rate / 400));
        for (size_t i = 0; i < fade; ++i) mix[count - 1 - i] *= static_cast<float>(i) / fade;
    }

    AudioClip clip;
    clip.name = std::move(name);
    clip.sampleRate = rate;
    clip.seamless = recipe.loop;
    clip.samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // Limits after the gain, because a value beyond 1 would not fit the 16-bit sample.
        double x = std::clamp(static_cast<double>(mix[i]) * recipe.gain, -1.0, 1.0);
        clip.samples[i] = static_cast<int16_t>(std::lround(x * 32767.0));
    }
    return clip;
}

}  // namespace fb
