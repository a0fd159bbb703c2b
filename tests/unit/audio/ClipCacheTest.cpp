// Clips kept in the data folder: made once and read back by later libraries, keyed by
// the recipe (an edited recipe is made again), and a damaged or foreign file is never
// taken: the clip is made again and the file written over. Without a device a clip is
// only described: the same length as its samples would have, none of them made.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/audio/ClipCache.h"
#include "platform/audio/ClipLibrary.h"
#include "platform/audio/SoundRecipe.h"
#include "platform/audio/Synthesizer.h"
#include "tests/support/TempDir.h"

namespace {

constexpr const char* kTone = R"({"layers": [{"wave": "square", "frequency": 330, "length": 0.1}]})";
constexpr const char* kLowerTone = R"({"layers": [{"wave": "square", "frequency": 220, "length": 0.1}]})";

class ClipCacheTest : public ::testing::Test {
protected:
    // A library of the folder's recipes, caching in the data folder.
    fb::ClipLibrary Library() {
        fb::ClipLibrary library;
        EXPECT_THAT(library.LoadFolder(dir / "sounds"), ::testing::IsEmpty());
        library.SetCache(cache);
        return library;
    }
    fb::AudioClip Made(const std::string& recipe) {
        return fb::Synthesizer::Render(fb::SoundRecipe::Load(dir.Write("made.json", recipe)), "Tone");
    }
    uint64_t Key(const std::string& recipe) { return fb::ClipCache::KeyOf(recipe); }

    fbtest::TempDir dir;
    fb::ClipCache cache{dir / "data/sound-cache"};
};

TEST_F(ClipCacheTest, AClipIsMadeOnceAndReadBackByLaterLibraries) {
    dir.Write("sounds/Tone.json", kTone);
    const auto first = Library().Get("Tone");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->samples, Made(kTone).samples);
    ASSERT_TRUE(std::filesystem::is_regular_file(cache.PathOf("Tone")));
    // A later start reads the file: a clip stored for the same recipe is what it gets.
    fb::AudioClip marked = *first;
    marked.samples[0] = 1234;
    std::string error;
    ASSERT_TRUE(cache.Store(marked, Key(kTone), error)) << error;
    const auto again = Library().Get("Tone");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->samples[0], 1234);
    EXPECT_EQ(again->sampleRate, first->sampleRate);
    EXPECT_EQ(again->seamless, first->seamless);
}

TEST_F(ClipCacheTest, AnEditedRecipeIsMadeAgain) {
    dir.Write("sounds/Tone.json", kTone);
    ASSERT_TRUE(Library().Get("Tone"));
    dir.Write("sounds/Tone.json", kLowerTone);
    const auto edited = Library().Get("Tone");
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->samples, Made(kLowerTone).samples);
    EXPECT_TRUE(cache.Load("Tone", Key(kLowerTone)));
    EXPECT_FALSE(cache.Load("Tone", Key(kTone)));
}

// Every way a kept file can be wrong: it is not taken, the clip is made from the recipe
// and the file written over with a good one.
TEST_F(ClipCacheTest, ADamagedFileIsNeverTakenAndIsWrittenOver) {
    dir.Write("sounds/Tone.json", kTone);
    ASSERT_TRUE(Library().Get("Tone"));
    const std::string good = fbtest::TempDir::Read(cache.PathOf("Tone"));
    const auto flipped = [&](size_t at) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x40);
        return bytes;
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() / 2)},
        {"a sample changed", flipped(good.size() / 2)},
        {"the checksum changed", flipped(good.size() - 1)},
        {"another magic", flipped(0)},
        {"a longer length", flipped(24)},
        {"a longer file", good + "xx"},
        {"not ours", std::string(good.size(), 'x')},
    };
    const fb::AudioClip made = Made(kTone);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("data/sound-cache/Tone.clip", c.bytes);
        EXPECT_FALSE(cache.Load("Tone", Key(kTone)));
        const auto clip = Library().Get("Tone");
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->samples, made.samples);
        EXPECT_EQ(fbtest::TempDir::Read(cache.PathOf("Tone")), good);
    }
}

// The shipped recipes, music and effects: described with the length their samples have.
TEST_F(ClipCacheTest, ADescribedClipHasTheLengthOfItsSamplesAndNoneOfThem) {
    fb::ClipLibrary library;
    ASSERT_THAT(library.LoadFolder(std::string(FB_CONTENT_DIR) + "/sounds"), ::testing::IsEmpty());
    ASSERT_FALSE(library.Names().empty());
    for (const std::string& name : library.Names()) {
        SCOPED_TRACE(name);
        const auto described = library.Describe(name);
        ASSERT_TRUE(described);
        EXPECT_TRUE(described->samples.empty());
        EXPECT_EQ(library.Describe(name), described);  // worked out once
        const auto made = library.Get(name);
        ASSERT_TRUE(made);
        EXPECT_EQ(described->Frames(), made->samples.size());
        EXPECT_EQ(described->Duration(), made->Duration());
        EXPECT_EQ(described->sampleRate, made->sampleRate);
        EXPECT_EQ(described->seamless, made->seamless);
        EXPECT_EQ(library.Describe(name), made);  // once made, the clip itself
    }
    EXPECT_EQ(library.Describe("Nothing"), nullptr);
}

}  // namespace
