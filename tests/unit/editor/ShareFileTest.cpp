// The share file as written and as read from elsewhere: a level written reads back the same; every
// way a file can be wrong (types, ranges, the scene against its proof's header, a proof that does
// more than play) is refused with its line.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "game/editor/ShareFile.h"
#include "tests/support/TempDir.h"

namespace {

using nlohmann::json;
namespace ShareFile = game::ShareFile;

// Ends with a newline and has no header, so it can be put behind any header. On its own it serves
// as the proof that lacks one.
const std::string kScript = "wait 1\ndown 0 623 356\nframes 1\nmove 0 509 303\nframes 17\nup 0\nwait 3.5\n";

// A level that passes every check. The maker and par stand twice, in the scene's LevelManager and
// in the level itself, and must agree, or Parse refuses the file.
game::SharedLevel Hop() {
    const json scene = {{"objects",
                         {{{"name", "LevelManager"},
                           {"components", {{{"type", "PlayerLevelMode"}, {"Maker", "Ann"}, {"Par", 1}}}}},
                          {{"template", "PickUp"}, {"name", "PickUp1"}, {"position", {-3, -1, 0}}}}}};
    game::SharedLevel level;
    level.name = "Hop";
    level.maker = "Ann";
    level.par = 1;
    // The proof is tied to this exact text. An indent of 1 and a final newline is the layout to
    // repeat wherever a header is made from a parsed scene.
    level.scene = scene.dump(1) + "\n";
    // The comment line with a path stands for what a finder writes on top of its script, and Proof
    // has to drop it.
    level.proof = ShareFile::Proof("Hop", level.scene, 1, "# Completes /tmp/somewhere/Proving.json\n" + kScript);
    return level;
}

TEST(ShareFile, ALevelWrittenReadsBackTheSame) {
    const game::SharedLevel hop = Hop();
    EXPECT_EQ(hop.proof.find("/tmp/somewhere"), std::string::npos) << "the finder's own comments are left out";
    fbtest::TempDir dir;
    std::string error;
    ASSERT_TRUE(ShareFile::Write(dir / "Hop.flingball", hop, error)) << error;
    game::SharedLevel read;
    ASSERT_TRUE(ShareFile::Read(dir / "Hop.flingball", read, error)) << error;
    EXPECT_EQ(read.name, "Hop");
    EXPECT_EQ(read.maker, "Ann");
    EXPECT_EQ(read.par, 1);
    // The file holds the scene as a JSON object, not as text, so reading must write it out again
    // in the same layout. One different space would part it from its proof.
    EXPECT_EQ(read.scene, hop.scene);
    EXPECT_EQ(read.proof, hop.proof);
}

TEST(ShareFile, AFileFromElsewhereIsRefusedWithItsLine) {
    // The valid file that the cases start from. Each changes one thing, so the refusal can be
    // traced to it.
    const json good = json::parse(ShareFile::Text(Hop()));
    const std::string header = ShareFile::ProofHeader("Hop", Hop().scene);
    const struct {
        const char* what;
        // Changes the parsed file in place. Changing the scene alone leaves the old header in the
        // proof, which is how the moved coin is noticed.
        std::function<void(json&)> change;
        // Looked for inside the message, so it may be just its beginning where the rest is not
        // pinned down.
        const char* line;
    } cases[] = {
        {"not an object", [](json& j) { j = json::array({1, 2}); }, "not a shared level (no JSON object)"},
        {"another format", [](json& j) { j["format"] = "level"; }, "not a shared level (no \"format\""},
        {"a later version", [](json& j) { j["version"] = 2; }, "a shared level of version 2, this game reads 1"},
        {"a name of a number", [](json& j) { j["name"] = 7; }, "\"name\" is missing or not text"},
        {"a name that is no file name", [](json& j) { j["name"] = "../Hop"; }, "\"name\": "},
        {"no maker", [](json& j) { j.erase("maker"); }, "\"maker\" is missing or not text"},
        {"a maker of a thousand bytes", [](json& j) { j["maker"] = std::string(1000, 'a'); }, "\"maker\" is longer than 64 bytes"},
        {"a par of text", [](json& j) { j["par"] = "1"; }, "\"par\" is missing or not a whole number"},
        {"a par of a fraction", [](json& j) { j["par"] = 1.5; }, "\"par\" is missing or not a whole number"},
        {"a par of zero", [](json& j) { j["par"] = 0; }, "\"par\" is not from 1 to 99"},
        {"a par past any int", [](json& j) { j["par"] = 1e30; }, "\"par\" is missing or not a whole number"},
        {"a scene of a list", [](json& j) { j["scene"] = json::array(); }, "\"scene\" is missing or not an object"},
        {"a scene without objects", [](json& j) { j["scene"] = json::object(); }, "\"scene\" has no \"objects\" list"},
        {"a par not the level's", [](json& j) { j["par"] = 2; }, "the maker and par (Ann, 2) are not the level's own (Ann, 1)"},
        {"a coin moved", [](json& j) { j["scene"]["objects"][1]["position"][0] = -2; },
         "the level has changed since its proof was made"},
        {"a proof without a header", [](json& j) { j["proof"] = kScript; }, "the proof has no header naming its scene"},
        {"a proof of another level", [&](json& j) {
             // The header is made from the file's own scene, laid out as Hop() does it, so the
             // level's name is the one thing wrong.
             j["proof"] = ShareFile::ProofHeader("Other", j["scene"].dump(1) + "\n") + kScript;
         }, "the proof is of another level (Other)"},
        {"a proof for another size", [&](json& j) {
             std::string p = j["proof"];
             // 8 is the length of "1280x720". The size must be in the header, as replace throws
             // when find gives npos.
             p.replace(p.find("1280x720"), 8, "640x480");
             j["proof"] = p;
         }, "the proof was made for seed 1 and size 640x480"},
        {"a proof that switches scenes", [&](json& j) { j["proof"] = header + "goto Level1\n"; },
         "line 3 of the proof does more than touch, click and wait"},
        {"a proof that aims at the world", [&](json& j) { j["proof"] = header + "world tap 1 2\n"; },
         "line 3 of the proof aims at world points"},
        {"a proof an hour long", [&](json& j) { j["proof"] = header + "wait 3600\n"; }, "the proof plays longer than 10 minutes"},
        {"a proof that does not parse", [&](json& j) { j["proof"] = header + "fling 1 2\n"; }, "the proof:3: "},
        // <FF> becomes the byte 0xFF once the file is text: the JSON parser refuses it.
        {"a proof of a broken byte", [&](json& j) { j["proof"] = header + "# <FF>\n"; }, "/: not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy, so that no case sees the change of another.
        json file = good;
        c.change(file);
        std::string text = file.dump();
        // The byte goes in after dump because nlohmann's dump throws on text that is not valid
        // UTF-8. The four characters of the placeholder become one byte.
        if (const size_t at = text.find("<FF>"); at != std::string::npos) text.replace(at, 4, "\xff");
        game::SharedLevel level;
        std::string error;
        EXPECT_FALSE(ShareFile::Parse(text, "x.flingball", level, error));
        // The message must start its complaint with the name given to Parse, so a player can tell
        // which file is meant.
        EXPECT_NE(error.find(std::string("x.flingball: ") + c.line), std::string::npos) << error;
    }
}

TEST(ShareFile, BytesThatAreNoJsonOrTooManyAreRefused) {
    game::SharedLevel level;
    std::string error;
    EXPECT_FALSE(ShareFile::Parse("{\"format\": ", "x.flingball", level, error));
    // rfind with position 0 tests the beginning only: the name comes first, then the place in the
    // JSON.
    EXPECT_EQ(error.rfind("x.flingball: /", 0), 0u) << error;
    // Blanks are no JSON either, so getting the message about size shows that the length is
    // checked before parsing.
    EXPECT_FALSE(ShareFile::Parse(std::string(ShareFile::kMaxBytes + 1, ' '), "x.flingball", level, error));
    EXPECT_EQ(error, "x.flingball: larger than 2 MiB");
    fbtest::TempDir dir;
    EXPECT_FALSE(ShareFile::Read(dir / "missing.flingball", level, error));
    EXPECT_NE(error.find("missing.flingball: "), std::string::npos) << error;
}

}  // namespace
