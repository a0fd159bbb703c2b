/*
 * Turns the JSON of a sound into a checked SoundRecipe, or throws a RecipeError that names the
 * file and the place inside it. Load reads the file and hands it to Parse, which walks the recipe
 * with one Reader. The Reader keeps the path of the value being read, so the helpers must open a
 * Scope before they refuse anything. The sample rate is read first because it sets the upper limit
 * of the frequencies in each layer and track. Limits that depend on several values, such as the
 * tune's seconds, are tested last, once everything they add up is known.
 */
#include "platform/audio/SoundRecipe.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/data/JsonFile.h"
#include "platform/data/LoadContext.h"

namespace fb {
namespace {

using json = nlohmann::json;

// Bounds each time value by itself and also, at the end of Parse, where a layer ends and how long
// the tune runs.
constexpr float kMaxSeconds = 60;

// Walks a recipe and names the file and JSON path in every refusal.
class Reader {
public:
    // The name only serves as the start of messages; nothing is opened here.
    explicit Reader(std::string file) : file_(std::move(file)) {}

    // Joins the open scopes into a path such as /layers/2/duty, or / when none is open. It never
    // returns, so callers such as Choice can end on it without a return value.
    [[noreturn]] void Fail(const std::string& what) const {
        std::string path;
        for (const auto& p : path_) path += "/" + p;
        if (path.empty()) path = "/";
        throw RecipeError(file_ + ": " + path + ": " + what);
    }

    // Adds one path segment for as long as it lives. Scopes must nest, because the destructor
    // drops the last segment whichever it is. When Fail throws, the message is already built
    // before unwinding removes the segments.
    class Scope {
    public:
        Scope(Reader& r, std::string segment) : r_(r) { r_.path_.push_back(std::move(segment)); }
        Scope(Reader& r, size_t index) : Scope(r, std::to_string(index)) {}
        ~Scope() { r_.path_.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Reader& r_;
    };

    // Accepts "comment" in every object it checks, so a recipe can carry remarks. The keys come in
    // groups so that layers and tracks can share kShapeKeys and add their own.
    void OnlyKeys(const json& obj, std::initializer_list<std::initializer_list<const char*>> groups) {
        for (const auto& [key, value] : obj.items()) {
            bool known = key == "comment";
            for (const auto& group : groups) {
                for (const char* k : group) known = known || key == k;
            }
            if (!known) {
                // Opened for the unknown key itself, so the path ends at the key and not at the
                // object around it.
                Scope s(*this, key);
                Fail("unknown key \"" + key + "\"");
            }
        }
    }

    // A missing key gives the fallback, which is not tested against the limits. A key that is
    // present must hold a number, so null is refused and does not count as missing.
    float Number(const json& obj, const char* key, float fallback, float lo, float hi) {
        if (!obj.contains(key)) return fallback;
        Scope s(*this, key);
        const json& v = obj[key];
        if (!v.is_number()) Fail("expected a number");
        double d = v.get<double>();
        if (!std::isfinite(d) || d < lo || d > hi) {
            std::ostringstream msg;
            msg << "expected a number from " << lo << " to " << hi << ", got " << d;
            Fail(msg.str());
        }
        return static_cast<float>(d);
    }

    bool Bool(const json& obj, const char* key, bool fallback) {
        if (!obj.contains(key)) return fallback;
        Scope s(*this, key);
        if (!obj[key].is_boolean()) Fail("expected true or false");
        return obj[key].get<bool>();
    }

    // Compares and collects the names in one pass: a match returns early, and without one the list
    // is complete for the message. A value that is not a string ends in the same refusal, but
    // without the "got" part.
    template <class E>
    E Choice(const json& obj, const char* key, E fallback, std::initializer_list<std::pair<const char*, E>> names) {
        if (!obj.contains(key)) return fallback;
        Scope s(*this, key);
        const json& v = obj[key];
        std::string list;
        for (const auto& [name, value] : names) {
            if (v.is_string() && v.get<std::string>() == name) return value;
            list += list.empty() ? name : std::string(", ") + name;
        }
        Fail("expected one of " + list + (v.is_string() ? ", got \"" + v.get<std::string>() + "\"" : ""));
    }

    // A list of at most `most` entries, refused before any is read.
    void AtMost(const json& obj, const char* key, size_t most, const char* what) {
        // Exactly `most` entries still pass: 16 layers load, 17 are refused.
        if (!obj.contains(key) || obj[key].size() <= most) return;
        Scope s(*this, key);
        Fail("more than " + std::to_string(most) + " " + what);
    }

    // A missing key gives a shared empty array, so the caller's loop simply runs zero times.
    // Otherwise the reference points into obj and holds only as long as obj does.
    const json& Array(const json& obj, const char* key) {
        static const json empty = json::array();
        if (!obj.contains(key)) return empty;
        if (!obj[key].is_array()) {
            Scope s(*this, key);
            Fail("expected an array");
        }
        return obj[key];
    }

    // Opens no scope of its own: the caller has already opened the one for this value, or it is
    // the whole recipe.
    void Object(const json& v) {
        if (!v.is_object()) Fail("expected an object");
    }

private:
    std::string file_;
    std::vector<std::string> path_;
};

// Must list each key that ReadShape reads. One that is missing here would be refused by OnlyKeys
// before ReadShape could see it.
constexpr std::initializer_list<const char*> kShapeKeys = {
    "wave",   "frequency", "frequencyEnd", "sweep",       "sweepTime",    "duty",    "volume",     "attack",
    "decay",  "sustain",   "release",      "vibratoRate", "vibratoDepth", "lowpass", "lowpassEnd", "highpass"};

// Reads the sound keys that layers and tracks have in common. The object must have passed
// OnlyKeys, since unknown keys go unnoticed here.
SoundShape ReadShape(Reader& r, const json& obj, int sampleRate) {
    // Half the sample rate is the highest frequency the samples can carry: 11025 Hz at a rate of
    // 22050.
    const float nyquist = sampleRate * 0.5f;
    SoundShape s;
    s.wave = r.Choice(obj, "wave", Wave::Sine,
                      {{"sine", Wave::Sine},
                       {"square", Wave::Square},
                       {"triangle", Wave::Triangle},
                       {"saw", Wave::Saw},
                       {"noise", Wave::Noise}});
    // The wave has to be known by now, as it picks both the default and the lower limit: noise may
    // use 0, the other waves start at 10 Hz.
    s.frequency = r.Number(obj, "frequency", s.wave == Wave::Noise ? 0.0f : 440.0f,
                           s.wave == Wave::Noise ? 0.0f : 10.0f, nyquist);
    s.frequencyEnd = r.Number(obj, "frequencyEnd", 0, 0, nyquist);
    // The range above lets values between 0 and 1 through, though 0 has the separate meaning of no
    // sweep. This closes that gap.
    if (s.frequencyEnd > 0 && s.frequencyEnd < 1) {
        Reader::Scope k(r, "frequencyEnd");
        r.Fail("expected 0 (no sweep) or at least 1 Hz");
    }
    // Only noise can get here, since the other waves have at least 10 Hz. The sweep works on the
    // ratio of end to start, which a start of 0 does not have.
    if (s.frequencyEnd > 0 && s.frequency <= 0) {
        Reader::Scope k(r, "frequencyEnd");
        r.Fail("a sweep needs a frequency to start from");
    }
    s.sweep = r.Choice(obj, "sweep", SweepCurve::Exponential,
                       {{"exponential", SweepCurve::Exponential}, {"linear", SweepCurve::Linear}});
    s.sweepTime = r.Number(obj, "sweepTime", 0, 0, kMaxSeconds);
    s.duty = r.Number(obj, "duty", 0.5f, 0.05f, 0.95f);
    s.volume = r.Number(obj, "volume", 1, 0, 1);
    // From here the envelope falls back on the defaults of SoundShape, so a recipe that names none
    // still gets a 0.005 s attack and a 0.03 s release.
    s.attack = r.Number(obj, "attack", s.attack, 0, kMaxSeconds);
    s.decay = r.Number(obj, "decay", s.decay, 0, kMaxSeconds);
    s.sustain = r.Number(obj, "sustain", s.sustain, 0, 1);
    s.release = r.Number(obj, "release", s.release, 0, kMaxSeconds);
    s.vibratoRate = r.Number(obj, "vibratoRate", 0, 0, 100);
    s.vibratoDepth = r.Number(obj, "vibratoDepth", 0, 0, 12);
    s.lowpass = r.Number(obj, "lowpass", 0, 0, nyquist);
    s.lowpassEnd = r.Number(obj, "lowpassEnd", 0, 0, nyquist);
    // The cut-off moves by the ratio of its two ends, so it needs a start above 0 just as the
    // pitch does.
    if (s.lowpassEnd > 0 && s.lowpass <= 0) {
        Reader::Scope k(r, "lowpassEnd");
        r.Fail("a filter sweep needs a lowpass to start from");
    }
    s.highpass = r.Number(obj, "highpass", 0, 0, nyquist);
    return s;
}

// Splits the string at white space and keeps a running beat, which becomes the start of the next
// note. "C4:1 E4+G4:0.5 -:1 x:0.5" gives notes at beats 0, 1 and 2.5, and beatsOut is 3.
std::vector<TuneNote> ReadNotes(Reader& r, const json& track, float& beatsOut) {
    Reader::Scope k(r, "notes");
    if (!track.contains("notes")) r.Fail("a track needs notes");
    if (!track["notes"].is_string()) r.Fail("expected a string of notes such as \"C4:1 E4:0.5 -:1\"");
    std::istringstream in(track["notes"].get<std::string>());
    std::vector<TuneNote> notes;
    std::string token;
    float beat = 0;
    for (int index = 1; in >> token; ++index) {
        // Does not return, because Fail throws; the code after each call relies on that. Notes are
        // counted from 1 in the message, while layers and tracks are counted from 0 in the path.
        auto bad = [&](const std::string& why) {
            r.Fail("note " + std::to_string(index) + " \"" + token + "\": " + why);
        };
        // Counts tokens, so rests use up the limit as well.
        if (static_cast<size_t>(index) > SoundRecipe::kMaxNotes) {
            r.Fail("more than " + std::to_string(SoundRecipe::kMaxNotes) + " notes");
        }
        size_t colon = token.rfind(':');
        if (colon == std::string::npos) bad("expected NOTE:BEATS");
        std::string pitch = token.substr(0, colon);
        std::string beatsText = token.substr(colon + 1);
        float beats = 0;
        // stof throws on text without a number and on values out of range, and both land in the
        // catch. It also stops quietly at the first odd character, so "1x" would pass as 1 if the
        // used length were not compared.
        try {
            size_t used = 0;
            beats = std::stof(beatsText, &used);
            if (used != beatsText.size()) throw std::invalid_argument("trailing text");
        } catch (const std::exception&) {
            bad("\"" + beatsText + "\" is not a number of beats");
        }
        // Written as a negated test so that NaN, which stof can return, is refused too.
        if (!(beats > 0) || beats > 64) bad("beats must be more than 0 and at most 64");
        TuneNote note;
        note.startBeat = beat;
        note.beats = beats;
        beat += beats;
        // The beat has already moved on, so a rest takes up time without leaving a note behind.
        if (pitch == "-") continue;
        if (pitch == "x") {
            note.frequencies.push_back(0);  // the sound's own frequency
        } else {
            std::istringstream chord(pitch);
            std::string part;
            while (std::getline(chord, part, '+')) {
                // Tested before adding, so four notes fit in a chord and the fifth is refused.
                if (note.frequencies.size() == SoundRecipe::kMaxVoices) {
                    bad("more than " + std::to_string(SoundRecipe::kMaxVoices) + " notes in one chord");
                }
                float hz = 0;
                if (!NoteFrequency(part, hz)) bad("\"" + part + "\" is not a note (such as C4, F#3, Bb5, x or -)");
                note.frequencies.push_back(hz);
            }
        }
        notes.push_back(std::move(note));
    }
    // Each token adds more than 0 beats, so this means there were no tokens; a track of rests
    // alone passes. PlanOf needs the total above 0, as it repeats the track by that length until
    // the tune is full.
    if (beat <= 0) r.Fail("a track needs at least one note");
    beatsOut = beat;
    return notes;
}

}  // namespace

// Takes a capital letter, at most one # or b, and one octave digit from 0 to 8. hz is left alone
// when the name is refused.
bool NoteFrequency(const std::string& name, float& hz) {
    // Semitones above C, because octave numbers change at C and not at A.
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return false;
    int semitone = kSemitone[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        --semitone;
        ++i;
    }
    // The digit must be the last character, so "C#" and "C10" are both refused.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') return false;
    int octave = name[i] - '0';
    // A4 gives 12 * 5 + 9 = 69, the 440 Hz reference. Accidentals may leave the octave: Cb4 gives
    // 59, the same as B3.
    int midi = 12 * (octave + 1) + semitone;
    hz = static_cast<float>(440.0 * std::pow(2.0, (midi - 69) / 12.0));
    return true;
}

// Estimates the cost from the recipe alone, without planning any voices, so Parse can refuse
// before work is done.
double SoundRecipe::VoiceSeconds() const {
    double seconds = 0;
    for (const SoundLayer& l : layers) seconds += l.length + l.shape.attack + l.shape.release;
    // Each track repeats through the tune (or the clip's own length), each chord note a voice.
    const double tune = std::max<double>(TuneBeats() * 60 / tempo, length);
    for (const TuneTrack& t : tracks) {
        size_t voices = 1;
        for (const TuneNote& n : t.notes) voices = std::max(voices, n.frequencies.size());
        // A track counts as its largest chord sounding all through the tune, rests included. A
        // tune of 8 beats at tempo 120 lasts 4 s, so chords of three count as 12 s, or 24 s at a
        // rate of 44100.
        seconds += static_cast<double>(voices) * tune;
    }
    return seconds * sampleRate / 22050.0;
}

// Gives 0 when there are no tracks.
float SoundRecipe::TuneBeats() const {
    float beats = 0;
    for (const auto& t : tracks) beats = std::max(beats, t.beats);
    return beats;
}

SoundRecipe SoundRecipe::Parse(const json& recipe, const std::string& file) {
    Reader r(file);
    r.Object(recipe);
    r.OnlyKeys(recipe, {{"sampleRate", "seed", "gain", "loop", "length", "tempo", "layers", "tracks"}});
    SoundRecipe out;
    if (recipe.contains("sampleRate")) {
        Reader::Scope k(r, "sampleRate");
        const json& v = recipe["sampleRate"];
        // Read wide: a huge number must not wrap onto one of the two.
        const bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= 44100u : v.is_number_integer();
        // Anything that does not fit becomes 0, which the next test refuses. That covers strings
        // and fractions, and also 22050.0, which JSON does not store as an integer.
        const int64_t rate = fits ? v.get<int64_t>() : 0;
        if (rate != 22050 && rate != 44100) r.Fail("expected 22050 or 44100");
        out.sampleRate = static_cast<int>(rate);
    }
    if (recipe.contains("seed")) {
        Reader::Scope k(r, "seed");
        const json& v = recipe["seed"];
        // Parsed JSON keeps whole numbers from 0 up as unsigned and negative ones as signed, so
        // the upper limit is tested on the unsigned form before the value is read as signed.
        if (!v.is_number_integer() || (v.is_number_unsigned() && v.get<uint64_t>() > 0xFFFFFFFFull) ||
            v.get<int64_t>() < 0 || v.get<int64_t>() > 0xFFFFFFFFll) {
            r.Fail("expected a whole number from 0 to 4294967295");
        }
        out.seed = static_cast<uint32_t>(v.get<int64_t>());
    }
    out.gain = r.Number(recipe, "gain", 1, 0, 4);
    out.loop = r.Bool(recipe, "loop", false);
    out.length = r.Number(recipe, "length", 0, 0, kMaxSeconds);
    // The lower limit also keeps the divisions by tempo, here and in PlanOf, away from zero.
    out.tempo = r.Number(recipe, "tempo", 120, 20, 400);

    // Array has to come before AtMost: it refuses anything but an array, so the size counted next
    // is a number of entries.
    const json& layers = r.Array(recipe, "layers");
    r.AtMost(recipe, "layers", kMaxLayers, "layers");
    {
        // The block around this scope ends it before the tracks are read; otherwise their path
        // would begin with /layers.
        Reader::Scope k(r, "layers");
        for (size_t i = 0; i < layers.size(); ++i) {
            Reader::Scope e(r, i);
            r.Object(layers[i]);
            r.OnlyKeys(layers[i], {kShapeKeys, {"start", "length"}});
            SoundLayer layer;
            layer.shape = ReadShape(r, layers[i], out.sampleRate);
            layer.start = r.Number(layers[i], "start", 0, 0, kMaxSeconds);
            layer.length = r.Number(layers[i], "length", layer.length, 0, kMaxSeconds);
            out.layers.push_back(layer);
        }
    }
    const json& tracks = r.Array(recipe, "tracks");
    r.AtMost(recipe, "tracks", kMaxTracks, "tracks");
    {
        Reader::Scope k(r, "tracks");
        for (size_t i = 0; i < tracks.size(); ++i) {
            Reader::Scope e(r, i);
            r.Object(tracks[i]);
            r.OnlyKeys(tracks[i], {kShapeKeys, {"gate", "transpose", "notes"}});
            TuneTrack track;
            track.shape = ReadShape(r, tracks[i], out.sampleRate);
            track.gate = r.Number(tracks[i], "gate", track.gate, 0.05f, 1);
            float transpose = r.Number(tracks[i], "transpose", 0, -48, 48);
            // Number lets fractions through, so 2.5 gets this far and is refused here.
            if (transpose != std::floor(transpose)) {
                Reader::Scope t(r, "transpose");
                r.Fail("expected a whole number of semitones");
            }
            track.notes = ReadNotes(r, tracks[i], track.beats);
            // 12 semitones give a ratio of 2. It is applied once, at load, and the 0 that stands
            // for "x" stays 0, so drums keep their own frequency.
            const float ratio = static_cast<float>(std::pow(2.0, transpose / 12.0));
            for (auto& n : track.notes) {
                for (auto& f : n.frequencies) f *= ratio;
            }
            out.tracks.push_back(std::move(track));
        }
    }
    if (out.layers.empty() && out.tracks.empty()) r.Fail("a recipe needs layers or tracks");
    // Each time has passed its own limit, but the sum can still be too long: 50 + 8 + 3 ends at 61
    // s. The scopes are opened again so the message names the layer.
    for (size_t i = 0; i < out.layers.size(); ++i) {
        const SoundLayer& l = out.layers[i];
        if (l.start + l.length + l.shape.release > kMaxSeconds) {
            Reader::Scope k(r, "layers");
            Reader::Scope e(r, i);
            r.Fail("the layer ends after 60 s");
        }
    }
    // 130 beats at tempo 120 last 65 s and are refused. The release of the last notes is not
    // counted.
    if (out.TuneBeats() * 60 / out.tempo > kMaxSeconds) {
        Reader::Scope k(r, "tracks");
        r.Fail("the tune is longer than 60 s");
    }
    // What making the samples costs: every voice's seconds, at the sample rate's share.
    const double voiceSeconds = out.VoiceSeconds();
    if (voiceSeconds > kMaxVoiceSeconds) {
        std::ostringstream msg;
        msg << "the voices add up to " << std::lround(voiceSeconds) << " s of sound to make (at 22050 Hz); at most "
            << std::lround(kMaxVoiceSeconds);
        r.Fail(msg.str());
    }
    return out;
}

SoundRecipe SoundRecipe::Load(const std::string& path) {
    json recipe;
    // Turns a reading error into a RecipeError, so callers have one type to catch. Parse stays
    // outside because it already throws that type.
    try {
        recipe = ReadJsonFile(path);
    } catch (const LoadError& e) {
        throw RecipeError(e.what());
    }
    return Parse(recipe, path);
}

}  // namespace fb
