// PlayerLevels: the player's own levels in the data folder's "levels" folder and their bests in
// "level-bests.json": which names are files, what the list reads from each file, atomic saves,
// bests kept low, and a damaged bests file kept aside.

#include "game/globals/PlayerLevels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/QuietLogTest.h"
#include "tests/unit/globals/TempFolder.h"

namespace {

namespace fs = std::filesystem;
namespace levels = game::PlayerLevels;
using nlohmann::json;
using ::testing::HasSubstr;

// Checks the player's own levels and their bests against real files in a temporary folder. Tests
// put files there either directly, which allows damaged or badly named ones, or through Save and
// BookBest, and then read them back with List, Best and FileOf. The functions are handed the data
// folder on each call, and what they book or save is looked for in its files.
class PlayerLevelsTest : public fbtest::QuietLogTest {
protected:
    // Makes the parent folders first, since a stream does not create them. The stream is a
    // temporary that closes at the end of the statement, so the text is on disk before the next
    // call reads it.
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories(fs::path(folder.File(rel)).parent_path());
        std::ofstream(folder.File(rel)) << text;
    }
    // The smallest level the list can read: maker and par sit in the PlayerLevelMode component of
    // the LevelManager object.
    static std::string Scene(const std::string& maker, const json& par) {
        return json{{"objects", json::array({{{"template", "LevelManager"},
                                              {"components", json::array({{{"type", "PlayerLevelMode"},
                                                                           {"Maker", maker}, {"Par", par}}})}}})}}
            .dump();
    }
    fbtest::TempFolder folder;
};

TEST_F(PlayerLevelsTest, ALevelsNameIsAFileNameEverywhere) {
    // The last two names mark the length limit: 32 characters pass, 33 do not. The one before them
    // ends in a letter of two UTF-8 bytes, which is refused.
    const struct {
        const char* name;
        bool good;
    } cases[] = {{"Hilltop", true},  {"my-level_2", true}, {"", false},       {"a b", false},
                 {"../x", false},    {"x/y", false},       {".hidden", false}, {"caf\xc3\xa9", false},
                 {"12345678901234567890123456789012", true}, {"123456789012345678901234567890123", false}};
    for (const auto& c : cases) {
        // Declared inside the loop so that it starts empty: a good name must leave it so, a bad
        // one must fill it.
        std::string why;
        EXPECT_EQ(levels::IsGoodName(c.name, why), c.good) << c.name;
        EXPECT_EQ(why.empty(), c.good) << c.name;
        EXPECT_EQ(levels::FileOf(folder.Path(), c.name).empty(), !c.good) << c.name;
    }
    EXPECT_EQ(levels::FileOf("", "Hilltop"), "") << "no data folder, no file";
}

TEST_F(PlayerLevelsTest, TheListReadsEachLevelsMakerParAndBestAndSaysWhatCannotBeRead) {
    Write("levels/Beta.json", Scene("Bo", 4));
    Write("levels/Alpha.json", Scene("Ann", -2));
    Write("levels/Gamma.json", "{not json");
    Write("levels/bad name.json", Scene("X", 1));
    Write("levels/notes.txt", "hello");
    std::string error;
    ASSERT_TRUE(levels::BookBest(folder.Path(), "Beta", 7, error)) << error;
    const auto list = levels::List(folder.Path());
    // Five files give three entries: the name with a space and the .txt file are left out, while
    // Gamma, whose name is good, stays listed with its problem.
    ASSERT_EQ(list.size(), 3u);
    // Beta was written first, so this shows that the list is sorted by name.
    EXPECT_EQ(list[0].name, "Alpha");
    EXPECT_EQ(list[0].maker, "Ann");
    EXPECT_EQ(list[0].par, 0) << "a par below 1 is none";
    EXPECT_EQ(list[1].name, "Beta");
    EXPECT_EQ(list[1].par, 4);
    EXPECT_EQ(list[1].best, 7);
    EXPECT_EQ(list[1].file, folder.File("levels/Beta.json"));
    EXPECT_TRUE(list[1].problem.empty());
    EXPECT_EQ(list[2].name, "Gamma");
    EXPECT_THAT(list[2].problem, HasSubstr("Gamma.json"));
    // A missing folder is an empty list, not an error.
    EXPECT_TRUE(levels::List(folder.File("nowhere")).empty());
}

TEST_F(PlayerLevelsTest, SavesAreWholeAndNamesAreChecked) {
    std::string error;
    ASSERT_TRUE(levels::Save(folder.Path(), "Hilltop", "{\"objects\": []}\n", error)) << error;
    EXPECT_TRUE(fs::exists(folder.File("levels/Hilltop.json")));
    // A .tmp file left behind would mean that the temporary copy was not moved into place.
    EXPECT_FALSE(fs::exists(folder.File("levels/Hilltop.json.tmp")));
    EXPECT_FALSE(levels::Save(folder.Path(), "../Escape", "{}", error));
    EXPECT_THAT(error, HasSubstr("letters, digits"));
    // From the levels folder, "../Escape" would land in the data folder itself, so that is where
    // the test looks.
    EXPECT_FALSE(fs::exists(folder.File("Escape.json")));
    EXPECT_FALSE(levels::Save("", "Hilltop", "{}", error));
    EXPECT_THAT(error, HasSubstr("no data folder"));
}

TEST_F(PlayerLevelsTest, TheBestIsTheFewestJumpsAndADamagedFileIsKeptAside) {
    std::string error;
    EXPECT_EQ(levels::Best(folder.Path(), "Hilltop"), 0);
    // 5 is booked, 7 leaves it, 3 replaces it. The 0 is accepted without an error but changes
    // nothing, because 0 is the answer for a level without a best.
    for (int jumps : {5, 7, 3, 0}) ASSERT_TRUE(levels::BookBest(folder.Path(), "Hilltop", jumps, error)) << error;
    EXPECT_EQ(levels::Best(folder.Path(), "Hilltop"), 3);

    Write("level-bests.json", "[1, 2");
    // Reading is enough to move the damaged file aside; no booking is needed first.
    EXPECT_EQ(levels::Best(folder.Path(), "Hilltop"), 0);
    EXPECT_TRUE(fs::exists(folder.File("level-bests.json.corrupt")));
    EXPECT_THAT(fb::Log::TakeCaptured(), ::testing::Contains(HasSubstr("is damaged (not JSON)")));
    ASSERT_TRUE(levels::BookBest(folder.Path(), "Hilltop", 4, error)) << error;
    // The earlier best of 3 went aside with the damaged file, so 4 now stands although it is
    // worse.
    EXPECT_EQ(levels::Best(folder.Path(), "Hilltop"), 4);
    EXPECT_EQ(std::ifstream(folder.File("level-bests.json.corrupt")).rdbuf() != nullptr, true);

    // A best that is no count is dropped, the others kept.
    Write("level-bests.json", R"({"A": 2, "B": "many", "C": -1})");
    EXPECT_EQ(levels::Best(folder.Path(), "A"), 2);
    EXPECT_EQ(levels::Best(folder.Path(), "B"), 0);
    EXPECT_EQ(levels::Best(folder.Path(), "C"), 0);
}

}  // namespace
