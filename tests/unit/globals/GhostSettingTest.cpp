// GhostSetting: the shot ghost's own file in the data folder, read once per folder; what a
// damaged or unreadable file does, and what is kept.

#include "game/globals/GhostSetting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/base/Log.h"
#include "tests/support/QuietLogTest.h"
#include "tests/unit/globals/TempFolder.h"

namespace {

using fbtest::Exists;
using fbtest::ReadBytes;
using fbtest::TempFolder;
using fbtest::WriteBytes;
using game::GhostSetting;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class GhostSettingTest : public fbtest::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        // The value read for a folder is held in static state that outlives a test, so it is
        // dropped before and after each one; otherwise an answer from one test could leak into the
        // next.
        GhostSetting::Forget();
    }
    void TearDown() override {
        GhostSetting::Forget();
        QuietLogTest::TearDown();
    }
    std::string File() const { return folder.File("ghost.json"); }

    TempFolder folder;
};

TEST_F(GhostSettingTest, NoFileMeansOnAndWritesNothing) {
    // A missing file is not damage: the default is on, nothing is logged, and asking does not
    // create the file.
    EXPECT_TRUE(GhostSetting::Shown(folder.Path()));
    EXPECT_FALSE(Exists(File()));
    EXPECT_THAT(fb::Log::TakeCaptured(), IsEmpty());
}

TEST_F(GhostSettingTest, KeptValuesAreReadBackAtTheNextStart) {
    // False goes first because it differs from the default, so a Keep that stored nothing would be
    // caught. True then has to replace a file that already exists.
    for (bool shown : {false, true}) {
        std::string error;
        ASSERT_TRUE(GhostSetting::Keep(folder.Path(), shown, error)) << error;
        EXPECT_EQ(GhostSetting::Shown(folder.Path()), shown);
        GhostSetting::Forget();  // as a new process
        EXPECT_EQ(GhostSetting::Shown(folder.Path()), shown);
        // Comparing parsed objects ignores whitespace but still fails on an extra key.
        EXPECT_EQ(nlohmann::json::parse(ReadBytes(File())), nlohmann::json({{"shotGhost", shown}}));
    }
}

TEST_F(GhostSettingTest, EachDataFolderHasItsOwnValue) {
    TempFolder other;
    std::string error;
    ASSERT_TRUE(GhostSetting::Keep(folder.Path(), false, error)) << error;
    // A single value shared by all folders would answer false here.
    EXPECT_TRUE(GhostSetting::Shown(other.Path()));
    EXPECT_FALSE(GhostSetting::Shown(folder.Path())) << "read again from its file";
}

TEST_F(GhostSettingTest, ADamagedFileIsSetAsideWithOneLineAndTheGhostShows) {
    // Where the bytes carry a value it is false or 0, so a true answer can only be the fallback.
    // The "too long" case is valid JSON, 20 bytes over kMaxFileBytes, so only its size can rule it
    // out.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not JSON", "{\"shotGhost\": fal"},
        {"not an object", "[false]"},
        {"no value", "{\"ghost\": false}"},
        {"a string", "{\"shotGhost\": \"false\"}"},
        {"a number", "{\"shotGhost\": 0}"},
        {"too long", "{\"shotGhost\": false" + std::string(GhostSetting::kMaxFileBytes, ' ') + "}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round ended with Keep(false), which would be answered from memory without
        // opening the new bytes.
        GhostSetting::Forget();
        // Clears the last round's copy so the check below sees this case's bytes. On the first
        // round there is none, and remove just returns false.
        std::filesystem::remove(File() + ".corrupt");
        WriteBytes(File(), c.bytes);
        EXPECT_TRUE(GhostSetting::Shown(folder.Path()));
        const auto lines = fb::Log::TakeCaptured();
        ASSERT_THAT(lines, ElementsAre(HasSubstr(File() + " is damaged")));
        EXPECT_FALSE(Exists(File()));
        EXPECT_EQ(ReadBytes(File() + ".corrupt"), c.bytes) << "kept as it was";
        // Once it is aside, the setting can be kept again.
        std::string error;
        EXPECT_TRUE(GhostSetting::Keep(folder.Path(), false, error)) << error;
        std::filesystem::remove(File());
    }
}

TEST_F(GhostSettingTest, AFileThatCannotBeReadIsNeverWrittenOver) {
    // Reading a directory as a file fails whatever permissions the user running the test has.
    std::filesystem::create_directories(File());  // a folder where the file should be
    EXPECT_TRUE(GhostSetting::Shown(folder.Path()));
    EXPECT_THAT(fb::Log::TakeCaptured(), ElementsAre(HasSubstr("cannot read " + File())));
    std::string error;
    // The result reports the write only: Keep fails and leaves the path alone, yet the new value
    // still counts for this run, as the last check shows.
    EXPECT_FALSE(GhostSetting::Keep(folder.Path(), false, error));
    EXPECT_THAT(error, HasSubstr("could not be read"));
    EXPECT_TRUE(std::filesystem::is_directory(File()));
    EXPECT_FALSE(GhostSetting::Shown(folder.Path())) << "the value lives in memory";
}

TEST_F(GhostSettingTest, WithoutADataFolderTheValueLivesInMemory) {
    EXPECT_TRUE(GhostSetting::Shown(""));
    std::string error;
    EXPECT_FALSE(GhostSetting::Keep("", false, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(GhostSetting::Shown(""));
    // Joining an empty folder with the file name would give this path at the filesystem root.
    EXPECT_FALSE(Exists("/ghost.json"));
}

}  // namespace
