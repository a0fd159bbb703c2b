// The synthesiser: the same recipe gives the same samples bit for bit, tones have
// the pitch, length and envelope their recipe asks for, loops wrap their tails,
// and every refusal of a recipe names the file and the JSON path.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "platform/audio/ClipLibrary.h"
#include "platform/audio/SoundRecipe.h"
#include "platform/audio/Synthesizer.h"
#include "tests/support/TempDir.h"

namespace {

using json = nlohmann::json;
using ::testing::HasSubstr;

// The name given to Parse is the one that refusals quote in their messages.
fb::AudioClip Render(const json& recipe) { return fb::Synthesizer::Render(fb::SoundRecipe::Parse(recipe, "test.json")); }

// Upward zero crossings in [from, to) seconds: about the frequency times the span.
int Crossings(const fb::AudioClip& clip, double from, double to) {
    size_t a = static_cast<size_t>(from * clip.sampleRate), b = static_cast<size_t>(to * clip.sampleRate);
    int n = 0;
    // Starts one past the first sample because each step looks back at the one before. Zero counts
    // as the upper side, so -1, 0, 1 is one crossing and not two. The size check lets a span run
    // past the end of the clip.
    for (size_t i = a + 1; i < b && i < clip.samples.size(); ++i) n += clip.samples[i - 1] < 0 && clip.samples[i] >= 0;
    return n;
}

// The largest swing either way in [from, to) seconds, as a fraction of 32767. A span with no
// samples gives 0, so an upper bound on a peak means something only where the clip has samples.
double Peak(const fb::AudioClip& clip, double from, double to) {
    size_t a = static_cast<size_t>(from * clip.sampleRate), b = static_cast<size_t>(to * clip.sampleRate);
    double peak = 0;
    for (size_t i = a; i < b && i < clip.samples.size(); ++i) peak = std::max(peak, std::fabs(clip.samples[i] / 32767.0));
    return peak;
}

// Mixes noise, a sweep, vibrato, both filters, a chord and a tune, so that state left over from
// one render in any of them would show up in the next.
const json kMixed = {
    {"seed", 5},
    {"layers",
     {{{"wave", "noise"}, {"frequency", 3000}, {"length", 0.1}, {"lowpass", 2000}},
      {{"wave", "square"}, {"frequency", 330}, {"frequencyEnd", 990}, {"length", 0.1}, {"vibratoRate", 6},
       {"vibratoDepth", 0.3}},
      {{"wave", "saw"}, {"frequency", 110}, {"start", 0.05}, {"length", 0.1}, {"highpass", 200}}}},
    {"tempo", 150},
    {"tracks", {{{"wave", "triangle"}, {"notes", "C4:0.5 E4+G4:0.5 -:0.25 x:0.25"}}}}};

TEST(SynthesizerTest, SameRecipeGivesTheSameSamplesWhateverWasRenderedBefore) {
    fb::AudioClip first = Render(kMixed);
    json other = kMixed;
    // Only the seed differs, so a change in the samples can come from nothing else, and the length
    // has to stay the same.
    other["seed"] = 6;
    fb::AudioClip reseeded = Render(other);
    fb::AudioClip again = Render(json::parse(kMixed.dump()));  // parsed afresh, after another render

    EXPECT_EQ(first.samples, again.samples);
    EXPECT_EQ(first.samples.size(), reseeded.samples.size());
    EXPECT_NE(first.samples, reseeded.samples);  // the seed drives the noise
}

// Noise layers must not draw from one shared sequence in a way that lets an edit to one of them
// alter what another gets. Here the second layer changes its volume and frequency while the first
// is compared.
TEST(SynthesizerTest, EditingOneLayerLeavesTheNoiseOfTheOthersAsItWas) {
    json a = {{"layers",
               {{{"wave", "noise"}, {"length", 0.05}, {"release", 0}},
                {{"wave", "noise"}, {"start", 0.1}, {"length", 0.05}}}}};
    json b = a;
    b["layers"][1]["volume"] = 0.5;
    b["layers"][1]["frequency"] = 1000;
    fb::AudioClip ca = Render(a), cb = Render(b);
    // The second layer starts at 0.1 s, which is sample 2205 at 22050 Hz. The first 2000 samples
    // therefore hold the first layer and the silence after it, and nothing of the edited one.
    ASSERT_GT(ca.samples.size(), 2000u);
    std::vector<int16_t> headA(ca.samples.begin(), ca.samples.begin() + 2000);
    std::vector<int16_t> headB(cb.samples.begin(), cb.samples.begin() + 2000);
    EXPECT_EQ(headA, headB);
    EXPECT_GT(Peak(ca, 0, 0.05), 0.3);  // it is noise, not silence
}

TEST(SynthesizerTest, ToneHasItsPitchLengthAndEnvelope) {
    // The envelope rises until 0.1 s, falls to 0.5 by 0.3 s, holds until 1.0 s and is released by
    // 1.2 s. The checks below each look inside one of these stretches.
    fb::AudioClip clip = Render({{"sampleRate", 44100},
                                 {"layers",
                                  {{{"wave", "sine"},
                                    {"frequency", 441},
                                    {"attack", 0.1},
                                    {"decay", 0.2},
                                    {"sustain", 0.5},
                                    {"release", 0.2},
                                    {"length", 1.0}}}}});
    EXPECT_EQ(clip.sampleRate, 44100);
    EXPECT_EQ(clip.samples.size(), 44100u * 12 / 10);  // held 1 s + release 0.2 s
    // Counted in the sustain only: 441 * 0.6 is 264.6 cycles, and the margin of 2 allows for the
    // cut cycles at both ends.
    EXPECT_NEAR(Crossings(clip, 0.3, 0.9), 441 * 0.6, 2);
    EXPECT_LT(Peak(clip, 0, 0.005), 0.06);            // the attack starts from silence
    EXPECT_NEAR(Peak(clip, 0.09, 0.11), 1.0, 0.05);   // the top of the attack
    EXPECT_NEAR(Peak(clip, 0.5, 0.9), 0.5, 0.02);     // sustain
    // A straight fall from 0.5 would still stand at 0.025 with 0.01 s of the release left, so this
    // bound asks for a release that drops faster at first.
    EXPECT_LT(Peak(clip, 1.19, 1.2), 0.005);          // the release ends in silence
}

TEST(SynthesizerTest, SweepMovesThePitchFromStartToEnd) {
    // The two curves differ only on the way, so the same checks near the start and after the end
    // hold for both.
    for (const char* curve : {"exponential", "linear"}) {
        fb::AudioClip clip = Render({{"layers",
                                      {{{"wave", "square"},
                                        {"frequency", 200},
                                        {"frequencyEnd", 800},
                                        {"sweep", curve},
                                        {"sweepTime", 0.5},
                                        {"attack", 0},
                                        {"length", 1.0}}}}});
        SCOPED_TRACE(curve);
        // About 10 cycles at 200 Hz. The pitch is already rising, and the linear sweep reaches 260
        // Hz by 0.05 s, about 11.5 cycles in all, which the margin of 3 covers.
        EXPECT_NEAR(Crossings(clip, 0, 0.05), 200 * 0.05, 3);
        EXPECT_NEAR(Crossings(clip, 0.6, 0.9), 800 * 0.3, 3);  // holds the end pitch after the sweep
    }
}

TEST(SynthesizerTest, TuneLoopIsWholeBeatsAndWrapsItsTailsToTheStart) {
    // 4 beats at 120 bpm = 2 s; the last note's release runs past the end.
    json recipe = {{"loop", true},
                   {"tempo", 120},
                   {"tracks", json::array({{{"wave", "sine"}, {"release", 0.3}, {"gate", 1}, {"notes", "-:3 A4:1"}},
                                           {{"wave", "sine"}, {"notes", "-:1 E5:1 -:2"}}})}};
    // At 120 bpm a beat is 0.5 s, so A4 is held from 1.5 s to 2.0 s and its 0.3 s release lands on
    // 0 to 0.3 s of the loop. E5 begins at 0.5 s.
    fb::AudioClip clip = Render(recipe);
    EXPECT_TRUE(clip.seamless);
    EXPECT_EQ(clip.samples.size(), 2u * 22050);
    EXPECT_GT(Peak(clip, 0.0, 0.1), 0.2);    // the wrapped tail
    // This span lies between the end of the wrapped tail at 0.3 s and the start of E5 at 0.5 s.
    EXPECT_LT(Peak(clip, 0.35, 0.45), 0.01);  // then the rest
    EXPECT_NEAR(Crossings(clip, 1.5, 1.9), 440 * 0.4, 2);

    recipe["loop"] = false;
    fb::AudioClip once = Render(recipe);
    // 2 s of tune and 0.3 s of release make 50715 samples.
    EXPECT_EQ(once.samples.size(), static_cast<size_t>(std::ceil(2.3 * 22050)));  // the tail is kept at the end
    // Both tracks open with a rest, so sound here could only be a tail wrapped by mistake.
    EXPECT_LT(Peak(once, 0.0, 0.1), 0.001);
}

TEST(SynthesizerTest, ShorterTrackRepeatsUnderTheLongestOne) {
    // The first track is silent and only sets the length of 4 beats, 4 s at 60 bpm. The second is
    // one beat long and has to come round four times, sounding for the first half of each beat
    // because of its gate of 0.5.
    fb::AudioClip clip = Render(json::parse(R"({"tempo": 60, "tracks": [
        {"wave": "sine", "volume": 0, "notes": "C4:4"},
        {"wave": "sine", "gate": 0.5, "release": 0, "notes": "A4:1"}]})"));
    for (double beat : {0.0, 1.0, 2.0, 3.0}) {
        SCOPED_TRACE(beat);
        EXPECT_GT(Peak(clip, beat + 0.1, beat + 0.4), 0.5);
        // With no release the note stops at the half beat; the span keeps 0.05 s clear of both
        // edges.
        EXPECT_LT(Peak(clip, beat + 0.55, beat + 0.95), 0.001);
    }
}

TEST(SynthesizerTest, NoteNames) {
    struct Case {
        const char* name;
        float hz;
    } cases[] = {{"A4", 440.0f}, {"A3", 220.0f}, {"C4", 261.626f}, {"C#4", 277.183f}, {"Db4", 277.183f},
                 {"B8", 7902.13f}, {"C0", 16.3516f}, {"Bb3", 233.082f}};
    for (const auto& c : cases) {
        // Cleared for each name, so a call that returned true without setting the frequency would
        // fail the next check.
        float hz = 0;
        EXPECT_TRUE(fb::NoteFrequency(c.name, hz)) << c.name;
        // The margin is relative, 0.01 percent. Neighbouring semitones lie about 6 percent apart,
        // so a note that is one off cannot pass.
        EXPECT_NEAR(hz, c.hz, c.hz * 1e-4) << c.name;
    }
    // Covers a missing letter or octave, a letter outside A to G, lower case, an octave too high,
    // a doubled sharp and trailing characters.
    for (const char* bad : {"", "H4", "A", "A9", "a4", "A#", "C##4", "C4x"}) {
        float hz = 0;
        EXPECT_FALSE(fb::NoteFrequency(bad, hz)) << bad;
    }
}

TEST(SynthesizerTest, RefusedRecipesNameTheJsonPathAndWhatIsWrong) {
    // Valid by itself, so a case that builds on it is refused for the fault the case adds.
    const json tone = {{"wave", "sine"}, {"length", 0.1}};
    struct Case {
        // Some numbers are picked for how they wrap: 4294989346 is 2^32 + 22050 and would pass as
        // 22050 if cut to 32 bits, and 18446744073709551615 would turn into -1 as a signed 64-bit
        // value. A tempo of 20 makes a beat 3 s, so 64 beats are 192 s, past the 60 s limit.
        json recipe;
        // Matched as a part of the refusal, so an entry may leave out the file name or the end of
        // the message.
        const char* message;
    } cases[] = {
        {json::array(), "test.json: /: expected an object"},
        {json::object(), "test.json: /: a recipe needs layers or tracks"},
        {{{"layer", json::array({tone})}}, "test.json: /layer: unknown key \"layer\""},
        {{{"layers", json::array({{{"wave", "sinus"}}})}},
         "/layers/0/wave: expected one of sine, square, triangle, saw, noise, got \"sinus\""},
        {{{"layers", json::array({tone, {{"volume", 1.5}}})}}, "/layers/1/volume: expected a number from 0 to 1"},
        {{{"layers", json::array({{{"frequency", "high"}}})}}, "/layers/0/frequency: expected a number"},
        {{{"layers", json::array({{{"frequency", 20000}}})}}, "/layers/0/frequency: expected a number from 10 to 11025"},
        {{{"layers", json::array({{{"lowpassEnd", 500}}})}}, "/layers/0/lowpassEnd: a filter sweep needs a lowpass"},
        {{{"layers", json::array({{{"wav", "sine"}}})}}, "/layers/0/wav: unknown key \"wav\""},
        {{{"layers", tone}}, "/layers: expected an array"},
        {{{"sampleRate", 48000}, {"layers", json::array({tone})}}, "/sampleRate: expected 22050 or 44100"},
        {{{"loop", "yes"}, {"layers", json::array({tone})}}, "/loop: expected true or false"},
        {{{"tracks", json::array({{{"notes", "C4:1 H4:1"}}})}}, "/tracks/0/notes: note 2 \"H4:1\": \"H4\" is not a note"},
        {{{"tracks", json::array({{{"notes", "C4"}}})}}, "/tracks/0/notes: note 1 \"C4\": expected NOTE:BEATS"},
        {{{"tracks", json::array({{{"notes", "C4:fast"}}})}}, "note 1 \"C4:fast\": \"fast\" is not a number of beats"},
        {{{"tracks", json::array({{{"notes", "C4:0"}}})}}, "beats must be more than 0"},
        {{{"tracks", json::array({{{"notes", ""}}})}}, "/tracks/0/notes: a track needs at least one note"},
        {{{"tracks", json::array({{{"wave", "sine"}}})}}, "/tracks/0/notes: a track needs notes"},
        {{{"tracks", json::array({{{"notes", "C4:1"}, {"transpose", 0.5}}})}}, "/tracks/0/transpose: expected a whole"},
        {{{"tempo", 20}, {"tracks", json::array({{{"notes", "C4:64"}}})}}, "/tracks: the tune is longer than 60 s"},
        // Counts past the caps, so that no sound takes long to make; numbers that would wrap.
        {{{"layers", json(std::vector<json>(17, tone))}}, "test.json: /layers: more than 16 layers"},
        {{{"tracks", json(std::vector<json>(9, {{"notes", "C4:1"}}))}}, "test.json: /tracks: more than 8 tracks"},
        {{{"tracks", json::array({{{"notes", [] {
               std::string n;
               // One note more than the 512 allowed.
               for (int i = 0; i < 513; ++i) n += "C4:0.1 ";
               return n;
           }()}}})}},
         "/tracks/0/notes: more than 512 notes"},
        {{{"tracks", json::array({{{"notes", "C4+E4+G4+B4+D5:1"}}})}}, "more than 4 notes in one chord"},
        {{{"sampleRate", 44100}, {"tracks", json(std::vector<json>(8, {{"notes", "C4+E4+G4+B4:60"}}))}},
         "/: the voices add up to 1920 s of sound to make (at 22050 Hz); at most 300"},
        {{{"sampleRate", 18446744073709551615ull}, {"layers", json::array({tone})}}, "/sampleRate: expected 22050 or 44100"},
        {{{"sampleRate", 4294989346ull}, {"layers", json::array({tone})}}, "/sampleRate: expected 22050 or 44100"},
        {{{"seed", 18446744073709551615ull}, {"layers", json::array({tone})}}, "/seed: expected a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recipe.dump());
        try {
            fb::SoundRecipe::Parse(c.recipe, "test.json");
            // Reached only when Parse did not throw. It fails the test but lets the loop go on to
            // the remaining cases.
            ADD_FAILURE() << "accepted";
        } catch (const fb::RecipeError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
}

TEST(SynthesizerTest, LibraryNamesClipsByFileAndLeavesRefusedRecipesOut) {
    fbtest::TempDir dir;
    dir.Write("sounds/Beep.json", R"({"layers": [{"length": 0.05}]})");
    // The comma after 0.05 makes this invalid JSON, while Wrong.json below parses and is refused
    // for a value out of range. The two take different paths to an error.
    dir.Write("sounds/Broken.json", R"({"layers": [{"length": 0.05,}]})");
    dir.Write("sounds/Wrong.json", R"({"layers": [{"duty": 2}]})");
    dir.Write("sounds/notes.txt", "not a recipe");
    fb::ClipLibrary library;
    std::vector<std::string> errors = library.LoadFolder(dir / "sounds");

    EXPECT_THAT(library.Names(), ::testing::ElementsAre("Beep"));
    // The text file adds neither a clip nor an error. The checks that follow rely on errors coming
    // in file name order, Broken before Wrong.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_THAT(errors[0], HasSubstr(dir / "sounds/Broken.json" + ": /: not valid JSON"));
    EXPECT_THAT(errors[1], HasSubstr(dir / "sounds/Wrong.json" + ": /layers/0/duty: expected a number from 0.05 to 0.95"));
    auto clip = library.Get("Beep");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, "Beep");
    // Compares the pointers, not the samples: a second render would be equal in content but fail
    // here.
    EXPECT_EQ(library.Get("Beep"), clip);  // made once, then kept
    EXPECT_EQ(library.Get("Broken"), nullptr);
    EXPECT_TRUE(fb::ClipLibrary().LoadFolder(dir / "missing").empty());
}

// A sound that cannot be had is said once, where the sounds are loaded: its name is Reported, so
// the scenes that name it play without it; a missing folder is said the first time a clip is asked.
TEST(SynthesizerTest, ARefusedRecipeOrAMissingFolderIsSaidOnce) {
    fbtest::TempDir dir;
    dir.Write("sounds/Broken.json", "{");
    fb::ClipLibrary library;
    EXPECT_EQ(library.LoadFolder(dir / "sounds").size(), 1u);
    EXPECT_TRUE(library.Reported("Broken"));
    EXPECT_FALSE(library.Reported("Misspelt"));

    // Capture starts only now, so lines logged for Broken.json above are not counted below.
    fb::Log::StartCapture();
    fb::ClipLibrary none;
    EXPECT_TRUE(none.LoadFolder(dir / "missing").empty());
    // Taking the lines also empties the capture, so what is read later comes from the Reported
    // calls alone.
    EXPECT_TRUE(fb::Log::TakeCaptured().empty());  // content without sounds is no fault by itself
    // With no folder to load from, a name counts as reported although no recipe of that name was
    // refused. Two names are asked, and the one line expected below shows that the second stays
    // quiet.
    EXPECT_TRUE(none.Reported("Bounce"));
    EXPECT_TRUE(none.Reported("Launch"));
    const std::vector<std::string> lines = fb::Log::TakeCaptured();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr(dir / "missing" + ": the folder is missing"));
}

// The game's own recipes: all there, all accepted, none silent, clipped or too long.
TEST(SynthesizerTest, GameSoundsAreAllThereAndSoundable) {
    fb::ClipLibrary library;
    EXPECT_THAT(library.LoadFolder(std::string(FB_CONTENT_DIR) + "/sounds"), ::testing::IsEmpty());
    const char* effects[] = {"Launch",   "FireLaunch", "Bounce",     "Explosion", "PickUp", "Refusal",
                             "Success",  "Failure",    "BreakCrate", "BreakStone", "Door",  "Teleport"};
    const char* loops[] = {"FireLoop", "ElectricLoop", "LightningHum", "TuneMenu", "TuneLevel", "TuneDusk", "TuneArena"};
    for (const char* name : effects) {
        SCOPED_TRACE(name);
        auto clip = library.Get(name);
        // Stops the whole test on a missing clip, because the lines below dereference it.
        ASSERT_TRUE(clip);
        EXPECT_FALSE(clip->seamless);
        EXPECT_LT(clip->Duration(), 2.5);  // short and punchy
        EXPECT_GT(Peak(*clip, 0, clip->Duration()), 0.3);
        // A sample held at the 16-bit limit of 32767 gives exactly 1.0, so the comparison has to
        // be strict.
        EXPECT_LT(Peak(*clip, 0, clip->Duration()), 1.0);  // no clipping
    }
    for (const char* name : loops) {
        SCOPED_TRACE(name);
        auto clip = library.Get(name);
        ASSERT_TRUE(clip);
        EXPECT_TRUE(clip->seamless);
        EXPECT_GT(Peak(*clip, 0, clip->Duration()), 0.3);
        EXPECT_LT(Peak(*clip, 0, clip->Duration()), 1.0);
        // The end runs into the start no harder than 99 in 100 steps inside the clip: no click.
        const auto& s = clip->samples;
        std::vector<int> steps;
        // The 16-bit samples are widened to int before subtracting, so a step across the full
        // range does not overflow.
        for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
        // Puts the 99th percentile at its sorted place without sorting the rest: 1000 samples give
        // 999 steps, and the index is 989. Only the list of steps is reordered; the samples keep
        // their order for the check below.
        std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() * 99 / 100), steps.end());
        // The step from the last sample to the first is the one heard when the loop comes round.
        // It is measured against the clip's own steps, so a harsh sound is allowed a larger one
        // than a smooth sound.
        EXPECT_LE(std::abs(s.back() - s.front()), steps[steps.size() * 99 / 100]);
    }
}

}  // namespace
