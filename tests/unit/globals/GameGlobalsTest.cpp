// GameGlobals: fresh state, prices, and the three data files on disk (first start, older and
// longer files, names, damaged files and failed writes).

#include "game/globals/GameGlobals.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include "platform/base/Log.h"
#include "platform/data/AtomicFile.h"
#include "platform/data/Base64.h"
#include "tests/support/BlockedSave.h"
#include "tests/support/QuietLogTest.h"
#include "tests/unit/globals/TempFolder.h"

namespace {

using game::GameGlobals;
using game::LevelInfo;
using game::PlayerInfo;
using game::SettingsInfo;
using fbtest::Exists;
using fbtest::ReadBytes;
using fbtest::TempFolder;
using fbtest::WriteBytes;

std::string Fixture(const std::string& name) { return ReadBytes(std::string(FB_SOURCE_DIR) + "/tests/fixtures/records/" + name); }

// The XML inside a data file.
std::string Decoded(const std::string& path) {
    std::string line = ReadBytes(path);
    // The record is the first line. The line feed has to go, since strict decoding rejects it. If
    // there is none, find gives npos and the whole text is kept.
    line = line.substr(0, line.find('\n'));
    std::string xml, error;
    // EXPECT and not ASSERT, because a fatal assertion can be used only in a function that returns
    // void.
    EXPECT_TRUE(fb::Base64::Decode(line, xml, error)) << error;
    return xml;
}

// Nothing checks the text, so the tests can also wrap broken XML or bad bytes in a well-formed
// Base64 line.
std::string Encoded(const std::string& xml) { return fb::Base64::Encode(xml) + "\n"; }

// The search goes on one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa". The tags counted here cannot overlap.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class GameGlobalsTest : public fbtest::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        Fresh();
    }

    // A new folder, a process-fresh GameGlobals, as at boot, and an empty log.
    void Fresh() {
        folder_ = std::make_unique<TempFolder>();
        // The records and paths in GameGlobals are static and outlive a test. Tests that run
        // several cases in a loop call Fresh for each, or levels, settings and files from one case
        // would leak into the next.
        GameGlobals::Initialise(folder_->Path());
        fb::Log::StartCapture();
    }
    std::string File(const std::string& name) const { return folder_->File(name); }
    // Takes the lines out of the capture, so a second call in the same test returns what was
    // logged since the first.
    std::vector<std::string> LogLines() { return fb::Log::TakeCaptured(); }

    // A pointer, so that Fresh can put a new folder in its place in the middle of a test.
    std::unique_ptr<TempFolder> folder_;
};

TEST_F(GameGlobalsTest, FreshStateHoldsTheInitialValues) {
    EXPECT_EQ(GameGlobals::FilePathLevelInfo, folder_->Path() + "/Li.dat");
    EXPECT_EQ(GameGlobals::FilePathSettingsInfo, folder_->Path() + "/Si.dat");
    EXPECT_EQ(GameGlobals::FilePathPlayerInfo, folder_->Path() + "/Pi.dat");

    // Whatever a previous run changed, Initialise puts back.
    GameGlobals::Levels.resize(3);
    GameGlobals::GameSettings.SFXVolume = 1;
    GameGlobals::PlayerData.PlayerName = "someone";
    GameGlobals::DistanceTemp = 5;
    GameGlobals::SmashTemp = 6;
    GameGlobals::ServiceUserID = "id";
    GameGlobals::SceneToLoad = "Level3";
    // No file has been written at this point, so the values checked next come from Initialise
    // alone and not from a load.
    GameGlobals::Initialise(folder_->Path());

    EXPECT_TRUE(GameGlobals::Levels.empty());
    EXPECT_EQ(GameGlobals::GameSettings.SFXVolume, 100);
    EXPECT_EQ(GameGlobals::GameSettings.MusicVolume, 100);
    EXPECT_EQ(GameGlobals::PlayerData, PlayerInfo());
    EXPECT_EQ(GameGlobals::DistanceTemp, 0);
    EXPECT_EQ(GameGlobals::SmashTemp, 0);
    EXPECT_EQ(GameGlobals::ServiceUserID, "");
    EXPECT_FALSE(GameGlobals::SceneToLoad.has_value());

    // A default-built record is also what a value falls back to when it is absent or does not
    // parse. Three defaults are not zero: three lives, checkpoint 1 and the hand shown. A locked
    // level already has one star.
    const PlayerInfo player;
    EXPECT_EQ(player.MaxLives, 3);
    EXPECT_EQ(player.MainCurrency, 0);
    EXPECT_EQ(player.Distance, 0);
    EXPECT_EQ(player.Checkpoint, 1);
    EXPECT_EQ(player.PlayerName, "");
    EXPECT_TRUE(player.ShowHand);
    EXPECT_EQ(player.Smash + player.EasySmash + player.MediumSmash + player.HardSmash, 0);
    const LevelInfo level;
    EXPECT_EQ(level.LevelNumber, 0);
    EXPECT_EQ(level.Stars, 1);
    EXPECT_FALSE(level.IsEnabled);
    EXPECT_EQ(level.BestJumpsCount, 0);
}

// Scene objects store these numbers, so they are part of the file format of scenes.
static_assert(static_cast<int>(GameGlobals::CollisionSide::Bottom) == 32);
static_assert(static_cast<int>(GameGlobals::CollisionSide::VerticalCenter) == 16);
// 9 is 8 + 1: each side has a bit of its own, so sides can be combined, and the operator must work
// at compile time for this line to build.
static_assert(static_cast<int>(GameGlobals::CollisionSide::Left | GameGlobals::CollisionSide::Top) == 9);
static_assert(static_cast<int>(GameGlobals::RotationDirection::AntiClockWise) == 1);
static_assert(static_cast<int>(GameGlobals::WorldButtonTypes::LevelButton) == 4);
static_assert(static_cast<int>(GameGlobals::WorldButtonTypes::BatSmashButton) == 6);
// These two numbers do not follow the prices: number 2 costs 20 and number 3 costs 15, as the test
// below shows.
static_assert(static_cast<int>(GameGlobals::SlideMenuPanelButtonTypes::SpikeBall) == 2);
static_assert(static_cast<int>(GameGlobals::SlideMenuPanelButtonTypes::ElectricBall) == 3);
static_assert(static_cast<int>(GameGlobals::BatSmashDifficulty::Hard) == 2);
static_assert(GameGlobals::MAX_LEVEL == 20 && GameGlobals::MIN_CAMERA_SIZE == 5 && GameGlobals::MAX_CAMERA_SIZE == 12);

TEST_F(GameGlobalsTest, SlideMenuPricesGoByNameNotByNumber) {
    using Button = GameGlobals::SlideMenuPanelButtonTypes;
    // The last two values, 5 and -1, belong to no named button, as might come from a stored
    // number. They must cost 0 like Undefined.
    const std::pair<Button, int> cases[] = {
        {Button::Undefined, 0},  {Button::Fireball, 10},        {Button::SpikeBall, 20},
        {Button::ElectricBall, 15}, {Button::CheckPoint, 50}, {static_cast<Button>(5), 0},
        {static_cast<Button>(-1), 0},
    };
    for (const auto& [button, price] : cases) {
        EXPECT_EQ(GameGlobals::GetSlideMenuPrice(button), price) << static_cast<int>(button);
    }
}

TEST_F(GameGlobalsTest, FirstStartWritesTheThreeFilesExactly) {
    GameGlobals::LoadAllData();
    // The files are compared byte by byte with fixtures, so a change in element order, number
    // format or line ending fails here even when the loader could still read the result.
    EXPECT_EQ(ReadBytes(File("Li.dat")), Fixture("first-start-Li.dat"));
    EXPECT_EQ(ReadBytes(File("Si.dat")), Fixture("first-start-Si.dat"));
    EXPECT_EQ(ReadBytes(File("Pi.dat")), Fixture("first-start-Pi.dat"));
    // A missing file is the normal first start for LoadAllData, so it is silent. LoadPlayerInfo
    // called alone does log it, as a later test shows.
    EXPECT_TRUE(LogLines().empty());

    ASSERT_EQ(GameGlobals::Levels.size(), 20u);
    for (int n = 1; n <= 20; ++n) {
        const LevelInfo& level = GameGlobals::Levels[n - 1];
        EXPECT_EQ(level.LevelNumber, n);
        // Level 1 is open and the other nineteen are locked.
        EXPECT_EQ(level.IsEnabled, n == 1);
        EXPECT_EQ(level.Stars, 1);
        EXPECT_EQ(level.BestJumpsCount, 0);
    }
    EXPECT_EQ(GameGlobals::GameSettings, SettingsInfo());
    EXPECT_EQ(GameGlobals::PlayerData, PlayerInfo());
    EXPECT_FALSE(Exists(File("Li.dat.tmp")));
}

TEST_F(GameGlobalsTest, SavedRecordsComeBackOnTheNextStart) {
    GameGlobals::LoadAllData();
    GameGlobals::Levels[0].BestJumpsCount = 4;
    GameGlobals::Levels[1].IsEnabled = true;
    GameGlobals::GameSettings.SFXVolume = 35;
    GameGlobals::GameSettings.MusicVolume = 0;
    // Apart from MaxLives each value differs from its default, so a field that is not saved or not
    // loaded shows up. The numbers also differ from each other, which would reveal two swapped
    // fields.
    PlayerInfo player;
    player.MaxLives = 3;
    player.MainCurrency = 1234;
    player.Distance = 12.5f;
    player.Checkpoint = 7;
    player.PlayerName = "Ann";
    player.ShowHand = false;
    player.Smash = 90;
    player.EasySmash = 11;
    player.MediumSmash = 22;
    player.HardSmash = 33;
    GameGlobals::PlayerData = player;
    ASSERT_TRUE(GameGlobals::SaveLevelInfo());
    ASSERT_TRUE(GameGlobals::SaveSettingsInfo());
    ASSERT_TRUE(GameGlobals::SavePlayerInfo());
    // A copy, because Initialise below empties the list.
    const std::vector<LevelInfo> levels = GameGlobals::Levels;
    EXPECT_NE(Decoded(File("Pi.dat")).find("<Distance>12.5</Distance>"), std::string::npos);

    // Stands for a restart: memory goes back to the defaults, so what is compared afterwards must
    // have come from the files.
    GameGlobals::Initialise(folder_->Path());
    GameGlobals::LoadAllData();
    EXPECT_EQ(GameGlobals::Levels, levels);
    EXPECT_EQ(GameGlobals::GameSettings.SFXVolume, 35);
    EXPECT_EQ(GameGlobals::GameSettings.MusicVolume, 0);
    EXPECT_EQ(GameGlobals::PlayerData, player);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(GameGlobalsTest, LoadingAgainDropsChangesNoSaveHasWritten) {
    GameGlobals::LoadAllData();
    GameGlobals::PlayerData.MainCurrency = 77;  // picked up, never saved
    // Loading replaces the record in memory with the one on disk, here the zero from the first
    // start. Whoever changes a record must save it before the next load.
    GameGlobals::LoadAllData();
    EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 0);
}

TEST_F(GameGlobalsTest, ShortLevelFileIsPaddedInMemoryOnly) {
    // The file holds 12 records, so levels 13 to 20 have to come from the padding: numbered on,
    // one star, locked and without a best.
    WriteBytes(File("Li.dat"), Fixture("Li-12-levels.dat"));
    GameGlobals::LoadAllData();
    ASSERT_EQ(GameGlobals::Levels.size(), 20u);
    for (int n = 1; n <= 20; ++n) {
        SCOPED_TRACE(n);
        const LevelInfo& level = GameGlobals::Levels[n - 1];
        EXPECT_EQ(level.LevelNumber, n);
        EXPECT_EQ(level.Stars, 1);
        EXPECT_EQ(level.IsEnabled, n <= 6);
        // The file has bests for five levels: level 1 has 3, level 5 has 7, and from level 6 on
        // the count is 0.
        EXPECT_EQ(level.BestJumpsCount, n <= 5 ? n + 2 : 0);
    }
    // Padding alone must not touch the file; the next save writes the full twenty.
    EXPECT_EQ(ReadBytes(File("Li.dat")), Fixture("Li-12-levels.dat"));

    ASSERT_TRUE(GameGlobals::SaveLevelInfo());
    EXPECT_EQ(Count(Decoded(File("Li.dat")), "<LevelInfo>"), 20u);
}

TEST_F(GameGlobalsTest, LongLevelFileKeepsEveryRecord) {
    // 22 records are two more than MAX_LEVEL. Loading must not cut the list to twenty, or the next
    // save would lose the last two for good.
    WriteBytes(File("Li.dat"), Fixture("Li-22-levels.dat"));
    GameGlobals::LoadAllData();
    ASSERT_EQ(GameGlobals::Levels.size(), 22u);
    EXPECT_EQ(GameGlobals::Levels[21].LevelNumber, 22);
    EXPECT_EQ(GameGlobals::Levels[21].BestJumpsCount, 22);

    ASSERT_TRUE(GameGlobals::SaveLevelInfo());
    EXPECT_EQ(Count(Decoded(File("Li.dat")), "<LevelInfo>"), 22u);
    // Loads once more from what was just saved, to show that neither direction drops the extra
    // records.
    GameGlobals::Initialise(folder_->Path());
    GameGlobals::LoadAllData();
    EXPECT_EQ(GameGlobals::Levels.size(), 22u);
}

TEST_F(GameGlobalsTest, OlderPlayerFileWithoutTheArenaBestsLoads) {
    WriteBytes(File("Pi.dat"), Fixture("Pi-without-smash-bests.dat"));
    GameGlobals::PlayerData.EasySmash = 5;  // must not survive: the record is built fresh
    GameGlobals::LoadAllData();
    const PlayerInfo& player = GameGlobals::PlayerData;
    EXPECT_EQ(player.MaxLives, 3);
    EXPECT_EQ(player.MainCurrency, 420);
    // 1234.75 can be held exactly in a float, so an exact comparison is sound.
    EXPECT_EQ(player.Distance, 1234.75f);
    EXPECT_EQ(player.Checkpoint, 4);
    EXPECT_EQ(player.PlayerName, "Old Timer");
    EXPECT_FALSE(player.ShowHand);
    EXPECT_EQ(player.Smash, 77);
    EXPECT_EQ(player.EasySmash, 0);
    EXPECT_EQ(player.MediumSmash, 0);
    EXPECT_EQ(player.HardSmash, 0);
    // An absent field is no damage: it takes its default, the file stays as it was and nothing is
    // logged.
    EXPECT_EQ(ReadBytes(File("Pi.dat")), Fixture("Pi-without-smash-bests.dat"));
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(GameGlobalsTest, NonAsciiNameSurvivesSaveAndLoad) {
    const std::string name = "Zo\xC3\xAB \xE6\x9D\xB1\xE4\xBA\xAC";  // Zoë 東京
    GameGlobals::LoadAllData();
    GameGlobals::PlayerData.PlayerName = name;
    ASSERT_TRUE(GameGlobals::SavePlayerInfo());

    const std::string bytes = ReadBytes(File("Pi.dat"));
    // Must hold before the next lines, since size() - 1 would wrap round for an empty string.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find('\n'), bytes.size() - 1);  // one line, ending in a line feed
    // The cast is needed because isalnum is undefined for negative values, which a plain char may
    // have.
    for (char c : bytes.substr(0, bytes.size() - 1)) ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=');
    // The name must stand in the XML as raw UTF-8, not as character references or question marks.
    EXPECT_NE(Decoded(File("Pi.dat")).find("<PlayerName>" + name + "</PlayerName>"), std::string::npos);

    GameGlobals::Initialise(folder_->Path());
    GameGlobals::LoadAllData();
    EXPECT_EQ(GameGlobals::PlayerData.PlayerName, name);
}

// One kind of damage, as the file bytes and a part of the reason the log line must give.
struct Damage {
    // Short label for the trace, shown when a case fails.
    const char* what;
    std::string bytes;
    std::string reason;
};

// Builds the same kinds of damage for each of the three files. root is the element name that file
// must have, and badBody is content for it with an element where text belongs. No case leaves a
// value worth keeping, so the defaults are expected after each.
std::vector<Damage> DamagesFor(const std::string& root, const std::string& badBody) {
    // The declaration says utf-16 although the bytes are UTF-8. The loader has to go by the bytes,
    // since the cases built on it must fail for their own reason and not for the encoding named
    // here.
    const std::string decl = "<?xml version=\"1.0\" encoding=\"utf-16\"?>";
    // A well-formed record with no fields. One case puts it on the second line, where it must not
    // be looked for. Another takes two characters off its end, which leaves a length that is no
    // multiple of 4.
    const std::string good = fb::Base64::Encode(decl + "<" + root + "/>");
    return {
        {"empty file", "", "the file is empty"},
        {"blank first line", "\n" + good + "\n", "the first line is empty"},
        {"foreign characters", "PD94bWwgdmVy*!?A\n", "not Base64: '*' at offset 12"},
        {"cut short", good.substr(0, good.size() - 2) + "\n", "not a multiple of 4"},
        {"not UTF-8", Encoded("<" + root + "><X>\xC3</X></" + root + ">"), "not UTF-8"},
        {"not XML", Encoded("just some words"), "not XML"},
        {"wrong root", Encoded(decl + "<Inventory/>"), "root element is <Inventory>"},
        {"element where a value belongs", Encoded(decl + "<" + root + ">" + badBody + "</" + root + ">"),
         "where a value belongs"},
    };
}

TEST_F(GameGlobalsTest, DamagedFileIsKeptAsideAndReplacedByDefaults) {
    // Each file with its root element, a body that spoils one of its fields, and the fixture it
    // must equal once the defaults are written.
    const struct {
        std::string file, root, badBody, fixture;
    } kinds[] = {
        {"Li.dat", "ArrayOfLevelInfo", "<LevelInfo><LevelNumber><x/></LevelNumber></LevelInfo>", "first-start-Li.dat"},
        {"Si.dat", "SettingsInfo", "<SFXVolume><x/></SFXVolume>", "first-start-Si.dat"},
        {"Pi.dat", "PlayerInfo", "<ShowHand><x/></ShowHand>", "first-start-Pi.dat"},
    };
    for (const auto& kind : kinds) {
        for (const Damage& damage : DamagesFor(kind.root, kind.badBody)) {
            SCOPED_TRACE(kind.file + ": " + damage.what);
            Fresh();
            const std::string path = File(kind.file);
            WriteBytes(path, damage.bytes);

            GameGlobals::LoadAllData();

            // The copy must hold the damaged bytes exactly as they were, so that nothing is lost
            // for a later look by hand.
            EXPECT_EQ(ReadBytes(path + ".corrupt"), damage.bytes);
            EXPECT_EQ(ReadBytes(path), Fixture(kind.fixture));
            // The other steps ran: all three files are there and in memory.
            EXPECT_EQ(ReadBytes(File("Li.dat")), Fixture("first-start-Li.dat"));
            EXPECT_EQ(ReadBytes(File("Si.dat")), Fixture("first-start-Si.dat"));
            EXPECT_EQ(ReadBytes(File("Pi.dat")), Fixture("first-start-Pi.dat"));
            EXPECT_EQ(GameGlobals::Levels.size(), 20u);
            EXPECT_EQ(GameGlobals::GameSettings, SettingsInfo());
            EXPECT_EQ(GameGlobals::PlayerData, PlayerInfo());

            const std::vector<std::string> lines = LogLines();
            // One line in all: the two other files were missing and got written, which is not
            // worth a message.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(path + " is damaged"), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(damage.reason), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(path + ".corrupt"), std::string::npos) << lines[0];
        }
    }
}

TEST_F(GameGlobalsTest, OlderDamagedCopyIsNotOverwritten) {
    // The first name for a kept copy is already taken, so the new copy must go to ".corrupt.1".
    WriteBytes(File("Si.dat.corrupt"), "older damage");
    WriteBytes(File("Si.dat"), "newer damage");
    GameGlobals::LoadAllData();
    EXPECT_EQ(ReadBytes(File("Si.dat.corrupt")), "older damage");
    EXPECT_EQ(ReadBytes(File("Si.dat.corrupt.1")), "newer damage");
    EXPECT_EQ(ReadBytes(File("Si.dat")), Fixture("first-start-Si.dat"));
}

TEST_F(GameGlobalsTest, FailedLoadLeavesTheRecordInMemory) {
    GameGlobals::PlayerData.MainCurrency = 42;
    // Unlike LoadAllData, loading one record reports a missing file as a failure and writes no
    // defaults.
    EXPECT_FALSE(GameGlobals::LoadPlayerInfo());  // no file yet
    // Damaged as a whole, with no value left to salvage.
    WriteBytes(File("Pi.dat"), Encoded("<PlayerInfo><Smash><n/></Smash></PlayerInfo>"));
    // The damaged file is still moved aside, though the record in memory keeps its 42: a failed
    // load must not leave it half changed.
    EXPECT_FALSE(GameGlobals::LoadPlayerInfo());
    EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 42);
    EXPECT_TRUE(Exists(File("Pi.dat.corrupt")));

    const std::vector<std::string> lines = LogLines();
    // One line for each failed load, in the order of the calls.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(File("Pi.dat") + ": no such file"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("element <Smash> holds an element <n>"), std::string::npos) << lines[1];
}

TEST_F(GameGlobalsTest, FailedSaveKeepsThePreviousFileAndTheGameGoesOn) {
    GameGlobals::LoadAllData();
    GameGlobals::PlayerData.MainCurrency = 999;
    // A folder in the way of the temporary file that cannot be moved aside makes the write fail,
    // also for root.
    fbtest::BlockSaves(File("Pi.dat"));

    EXPECT_FALSE(GameGlobals::SavePlayerInfo());
    // The write goes to the temporary file first, so a failure there leaves the saved record
    // whole.
    EXPECT_EQ(ReadBytes(File("Pi.dat")), Fixture("first-start-Pi.dat"));
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot save data file " + File("Pi.dat")), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("(a folder) aside"), std::string::npos) << lines[0];
    // A failed save must not roll back the game: the value stays in memory and a later save can
    // still store it.
    EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 999);

    fbtest::UnblockSaves(File("Pi.dat"));
    // Saving works again as soon as the obstacle is gone, without a load or a restart in between.
    ASSERT_TRUE(GameGlobals::SavePlayerInfo());
    GameGlobals::Initialise(folder_->Path());
    GameGlobals::LoadAllData();
    EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 999);
}

TEST_F(GameGlobalsTest, FailedFirstSaveDoesNotStopTheOtherSteps) {
    fbtest::BlockSaves(File("Si.dat"));
    GameGlobals::LoadAllData();
    // The defaults could not be written, so there is no settings file, yet the settings in memory
    // can be used and the records before and after it are stored.
    EXPECT_FALSE(Exists(File("Si.dat")));
    EXPECT_EQ(GameGlobals::GameSettings, SettingsInfo());
    EXPECT_EQ(ReadBytes(File("Li.dat")), Fixture("first-start-Li.dat"));
    EXPECT_EQ(ReadBytes(File("Pi.dat")), Fixture("first-start-Pi.dat"));
    EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(GameGlobalsTest, ReadOnlyFolderKeepsThePreviousFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders; the folder-in-the-way test covers it";
    GameGlobals::LoadAllData();
    // The three files exist by now, and it is the folder that turns read-only. A save needs a new
    // temporary file in it and so fails, though Li.dat itself could be written.
    std::filesystem::permissions(folder_->Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    GameGlobals::Levels[3].IsEnabled = true;
    EXPECT_FALSE(GameGlobals::SaveLevelInfo());
    EXPECT_EQ(ReadBytes(File("Li.dat")), Fixture("first-start-Li.dat"));
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Permission denied"), std::string::npos) << lines[0];
}

TEST_F(GameGlobalsTest, FileThatCannotBeReadIsNeitherMovedNorOverwritten) {
    // A folder stands where the file should be. That counts as unreadable, not as damaged, so it
    // is neither moved to ".corrupt" nor replaced by defaults.
    std::filesystem::create_directories(File("Li.dat/inside"));
    GameGlobals::LoadAllData();
    EXPECT_TRUE(std::filesystem::is_directory(File("Li.dat/inside")));
    EXPECT_FALSE(Exists(File("Li.dat.corrupt")));
    ASSERT_EQ(GameGlobals::Levels.size(), 20u);  // playable defaults in memory
    EXPECT_TRUE(GameGlobals::Levels[0].IsEnabled);
    EXPECT_EQ(ReadBytes(File("Si.dat")), Fixture("first-start-Si.dat"));
    EXPECT_EQ(ReadBytes(File("Pi.dat")), Fixture("first-start-Pi.dat"));
    const std::vector<std::string> lines = LogLines();
    // Just the load speaks. The two missing files are written in silence.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot load data file " + File("Li.dat")), std::string::npos) << lines[0];
}

TEST_F(GameGlobalsTest, DamagedFileThatCannotBeMovedAsideIsNotOverwritten) {
    // Every name for a kept copy is taken, so the damaged file must stay, and so must its bytes.
    WriteBytes(File("Pi.dat.corrupt"), "");
    // With the plain ".corrupt" above, this takes 1001 names, which is where the search for a free
    // one gives up. If that bound is raised, the loop has to grow with it.
    for (int n = 1; n <= 1000; ++n) WriteBytes(File("Pi.dat.corrupt." + std::to_string(n)), "");
    WriteBytes(File("Pi.dat"), "damaged");
    GameGlobals::PlayerData.MainCurrency = 8;
    GameGlobals::LoadAllData();
    EXPECT_EQ(ReadBytes(File("Pi.dat")), "damaged");
    // The record is neither reset nor saved: writing defaults now would destroy the one copy of
    // the damaged bytes.
    EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 8);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(File("Pi.dat") + " is damaged"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("left in place"), std::string::npos) << lines[0];
}

// A value that does not parse costs that value only: the rest of the file is kept, the file goes
// aside, the log names the field, and the repaired record is written back.
TEST_F(GameGlobalsTest, AValueThatDoesNotParseTakesItsDefaultAndTheRestIsKept) {
    // Two values are good and two are not: "lots" is no number, so Checkpoint becomes 1, and
    // "maybe" is no boolean, so ShowHand becomes true. The currency and the name must come
    // through.
    WriteBytes(File("Pi.dat"), Encoded("<PlayerInfo><MainCurrency>500</MainCurrency><Checkpoint>lots</Checkpoint>"
                                       "<PlayerName>Zoë</PlayerName><ShowHand>maybe</ShowHand></PlayerInfo>"));
    WriteBytes(File("Si.dat"), Encoded("<SettingsInfo><SFXVolume>40</SFXVolume><MusicVolume>loud</MusicVolume></SettingsInfo>"));
    // In the second level just the count is bad. It becomes 0 while the level stays open, and the
    // list is then padded from two entries to twenty.
    WriteBytes(File("Li.dat"), Encoded("<ArrayOfLevelInfo><LevelInfo><LevelNumber>1</LevelNumber><IsEnabled>true</IsEnabled>"
                                       "</LevelInfo><LevelInfo><LevelNumber>2</LevelNumber><IsEnabled>true</IsEnabled>"
                                       "<BestJumpsCount>x</BestJumpsCount></LevelInfo></ArrayOfLevelInfo>"));
    // Read before the load, which moves this file aside and writes a repaired one in its place.
    const std::string damagedPlayer = ReadBytes(File("Pi.dat"));
    GameGlobals::LoadAllData();

    EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 500);
    EXPECT_EQ(GameGlobals::PlayerData.Checkpoint, 1);
    EXPECT_EQ(GameGlobals::PlayerData.PlayerName, "Zoë");
    EXPECT_TRUE(GameGlobals::PlayerData.ShowHand);
    EXPECT_EQ(GameGlobals::GameSettings.SFXVolume, 40);
    EXPECT_EQ(GameGlobals::GameSettings.MusicVolume, 100);
    ASSERT_EQ(GameGlobals::Levels.size(), 20u);
    EXPECT_TRUE(GameGlobals::Levels[1].IsEnabled);
    EXPECT_EQ(GameGlobals::Levels[1].BestJumpsCount, 0);

    EXPECT_EQ(ReadBytes(File("Pi.dat.corrupt")), damagedPlayer);
    EXPECT_TRUE(Exists(File("Si.dat.corrupt")));
    EXPECT_TRUE(Exists(File("Li.dat.corrupt")));
    // Written back, so the next start reads the same record.
    EXPECT_NE(Decoded(File("Pi.dat")).find("<MainCurrency>500</MainCurrency><Distance>0</Distance><Checkpoint>1"),
              std::string::npos);
    // The volume that could be read is in the new file, so the repair did not fall back to default
    // settings as a whole.
    EXPECT_NE(Decoded(File("Si.dat")).find("<SFXVolume>40</SFXVolume>"), std::string::npos);
}

// A file damaged as a whole (its markup broken, a bad byte, cut short, too large) still gives
// back every value that can be read; the rest take their defaults, and the original goes aside.
TEST_F(GameGlobalsTest, AWholeRecordThatDoesNotParseKeepsEveryValueThatCanStillBeRead) {
    // The values that must survive stand before the place where each case does its damage.
    // Checkpoint is left out on purpose, to show the default for a value that is not there.
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-16\"?><PlayerInfo><MaxLives>3</MaxLives>"
                             "<MainCurrency>1234</MainCurrency><Distance>12.5</Distance>";
    const std::string good = Encoded(head + "<PlayerName>Zo&amp;ë</PlayerName></PlayerInfo>");
    std::string badChar = good;
    badChar[good.size() - 30] = '*';  // one Base64 character lost, in the name, after the currency
    // Each case breaks the file at another stage: its size, the Base64, the UTF-8 or the XML. For
    // the size cap the XML alone has as many bytes as a file may have, and Base64 adds a third, so
    // just the beginning is read, which is where the values are.
    const struct {
        const char* what;
        std::string bytes;
        std::string reason;
        std::string name;  // what the name reads as afterwards
    } cases[] = {
        {"an element inside a value", Encoded(head + "<PlayerName>Zo<b/>e</PlayerName></PlayerInfo>"),
         "where a value belongs", ""},
        {"an invalid UTF-8 byte", Encoded(head + "<PlayerName>Zo\xFF</PlayerName></PlayerInfo>"), "not UTF-8",
         "Zo\xEF\xBF\xBD"},
        {"cut short", Encoded(head + "<PlayerName>Zo"), "not XML", ""},
        {"a damaged Base64 character", badChar, "not Base64", ""},
        {"over the size cap", Encoded(head + "<PlayerName>" + std::string(GameGlobals::kMaxDataFileBytes, 'z')),
         "larger than 1 MiB", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        WriteBytes(File("Pi.dat"), c.bytes);
        GameGlobals::LoadAllData();
        EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 1234);
        EXPECT_EQ(GameGlobals::PlayerData.Distance, 12.5f);
        EXPECT_EQ(GameGlobals::PlayerData.Checkpoint, 1);  // not in the file: its default
        // An empty name in the table means that the case does not check the name, not that the
        // name must come back empty.
        if (!c.name.empty()) {
            EXPECT_EQ(GameGlobals::PlayerData.PlayerName, c.name);
        }
        EXPECT_EQ(ReadBytes(File("Pi.dat.corrupt")), c.bytes);  // the original, every byte
        // What was read is written back, so the next start finds a whole record.
        EXPECT_NE(Decoded(File("Pi.dat")).find("<MainCurrency>1234</MainCurrency>"), std::string::npos);
        const std::vector<std::string> lines = LogLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(File("Pi.dat") + " is damaged (" ), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("could still be read are kept"), std::string::npos) << lines[0];
    }
    // The level list the same way, entry by entry: a broken entry loses only its broken value.
    Fresh();
    // The closing tag of the list is missing, so the text is not XML as a whole. On top of that
    // the second level has an element inside IsEnabled. It becomes locked, the default, but keeps
    // its 7 jumps.
    WriteBytes(File("Li.dat"), Encoded("<ArrayOfLevelInfo><LevelInfo><LevelNumber>1</LevelNumber><BestJumpsCount>4"
                                       "</BestJumpsCount></LevelInfo><LevelInfo><LevelNumber>2</LevelNumber><IsEnabled>"
                                       "<x/></IsEnabled><BestJumpsCount>7</BestJumpsCount></LevelInfo><LevelInfo>"
                                       "<LevelNumber>3</LevelNumber><IsEnabled>true</IsEnabled></LevelInfo>"));
    GameGlobals::LoadAllData();
    ASSERT_EQ(GameGlobals::Levels.size(), 20u);
    EXPECT_EQ(GameGlobals::Levels[0].BestJumpsCount, 4);
    EXPECT_FALSE(GameGlobals::Levels[1].IsEnabled);
    EXPECT_EQ(GameGlobals::Levels[1].BestJumpsCount, 7);
    EXPECT_TRUE(GameGlobals::Levels[2].IsEnabled);
    // The fourth entry was never in the file: padding goes on after the three that were recovered.
    EXPECT_EQ(GameGlobals::Levels[3].LevelNumber, 4);
    EXPECT_TRUE(Exists(File("Li.dat.corrupt")));
}

TEST_F(GameGlobalsTest, TheLogNamesEachFieldThatDidNotParse) {
    WriteBytes(File("Pi.dat"), Encoded("<PlayerInfo><Checkpoint>lots</Checkpoint><ShowHand>maybe</ShowHand></PlayerInfo>"));
    // The load counts as a success although both values were bad, since each one just took its
    // default. It fails when an element sits where a value belongs and nothing can be salvaged.
    EXPECT_TRUE(GameGlobals::LoadPlayerInfo());
    const std::vector<std::string> lines = LogLines();
    // Both fields are named in a single line, together with the place where the original was kept.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Checkpoint: 'lots' is not a whole number"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("ShowHand: 'maybe' is not true or false"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(File("Pi.dat.corrupt")), std::string::npos) << lines[0];
}

TEST_F(GameGlobalsTest, ValuesOutsideTheirSenseAreClampedAndLogged) {
    // Each case has the file to write, its XML, a part of one log line to look for and a function
    // that checks the record. These values parse well and are merely out of range, which sets them
    // apart from damage.
    const struct {
        const char* file;
        std::string xml;
        std::string logged;
        std::function<void()> check;
    } cases[] = {
        {"Si.dat", "<SettingsInfo><SFXVolume>-1</SFXVolume><MusicVolume>1000</MusicVolume></SettingsInfo>",
         "MusicVolume 1000 is out of range; using 100",
         [] {
             // Volumes are held between 0 and 100, so -1 becomes 0 and 1000 becomes 100.
             EXPECT_EQ(GameGlobals::GameSettings.SFXVolume, 0);
             EXPECT_EQ(GameGlobals::GameSettings.MusicVolume, 100);
         }},
        {"Pi.dat", "<PlayerInfo><MaxLives>-1</MaxLives><Distance>NaN</Distance><Checkpoint>0</Checkpoint>"
                   "<MainCurrency>-5</MainCurrency><HardSmash>-2</HardSmash></PlayerInfo>",
         "MaxLives -1 is out of range; using 0",
         [] {
             EXPECT_EQ(GameGlobals::PlayerData.MaxLives, 0);
             // NaN is a readable float but no distance. It compares false with every bound, so a
             // plain check of lower and upper limits would let it through.
             EXPECT_EQ(GameGlobals::PlayerData.Distance, 0.0f);
             // The lowest checkpoint is 1, not 0 as for the counts beside it.
             EXPECT_EQ(GameGlobals::PlayerData.Checkpoint, 1);
             EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 0);
             EXPECT_EQ(GameGlobals::PlayerData.HardSmash, 0);
         }},
        {"Pi.dat", "<PlayerInfo><Distance>-INF</Distance><MainCurrency>2147483647</MainCurrency></PlayerInfo>",
         "Distance -inf is out of range",
         [] {
             EXPECT_EQ(GameGlobals::PlayerData.Distance, 0.0f);
             EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 2147483647);  // the top is sense
         }},
        {"Li.dat", "<ArrayOfLevelInfo><LevelInfo><BestJumpsCount>-3</BestJumpsCount></LevelInfo></ArrayOfLevelInfo>",
         "BestJumpsCount -3 is out of range; using 0",
         [] { EXPECT_EQ(GameGlobals::Levels.at(0).BestJumpsCount, 0); }},
        {"Li.dat", "<ArrayOfLevelInfo><LevelInfo><Stars>7</Stars><BestJumpsCount>4</BestJumpsCount></LevelInfo>"
                   "<LevelInfo><Stars>-1</Stars></LevelInfo></ArrayOfLevelInfo>",
         "Stars 7 is out of range; using 3",
         [] {
             // Stars are held between 0 and 3: 7 becomes 3 and -1 becomes 0. The default of one
             // star is not used here, since the value was there and could be read.
             EXPECT_EQ(GameGlobals::Levels.at(0).Stars, 3);
             EXPECT_EQ(GameGlobals::Levels.at(1).Stars, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        Fresh();
        WriteBytes(File(c.file), Encoded(c.xml));
        const std::string before = ReadBytes(File(c.file));
        GameGlobals::LoadAllData();
        c.check();
        EXPECT_EQ(ReadBytes(File(c.file)), before);  // a clamp is no damage: the file waits for a save
        bool logged = false;
        // A case may clamp several values and log more than one line, so it is enough that one of
        // them holds the expected text.
        for (const std::string& line : LogLines()) logged |= line.find(c.logged) != std::string::npos;
        EXPECT_TRUE(logged) << c.logged;
    }
}

// A file that exists but cannot be read is never replaced: its record lives in memory only (said
// once), and saving resumes once a load reads the file again.
TEST_F(GameGlobalsTest, AFileThatCannotBeReadIsNotOverwrittenBySaves) {
    std::filesystem::create_directories(File("Pi.dat"));
    GameGlobals::LoadAllData();
    GameGlobals::PlayerData.MainCurrency = 30;
    // The failed load marked the record as not to be saved. Without that, a save would try to
    // replace whatever is at the path, knowing nothing of what it holds.
    EXPECT_FALSE(GameGlobals::SavePlayerInfo());
    EXPECT_FALSE(GameGlobals::SavePlayerInfo());
    EXPECT_TRUE(std::filesystem::is_directory(File("Pi.dat")));
    size_t refusals = 0;
    // The comparison adds 1 for a matching line and 0 otherwise. Two saves were refused, and one
    // line must tell of it.
    for (const std::string& line : LogLines()) refusals += line.find("not saving data file") != std::string::npos;
    EXPECT_EQ(refusals, 1u);

    // Readable again (here: the folder gave way to the player's file) -> loads, then saves.
    std::filesystem::remove(File("Pi.dat"));
    WriteBytes(File("Pi.dat"), Encoded("<PlayerInfo><MainCurrency>500</MainCurrency></PlayerInfo>"));
    // A load that succeeds lifts the block, and the save below goes through again.
    EXPECT_TRUE(GameGlobals::LoadPlayerInfo());
    EXPECT_EQ(GameGlobals::PlayerData.MainCurrency, 500);
    GameGlobals::PlayerData.MainCurrency = 510;
    EXPECT_TRUE(GameGlobals::SavePlayerInfo());
    EXPECT_NE(Decoded(File("Pi.dat")).find("<MainCurrency>510</MainCurrency>"), std::string::npos);
}

// Only regular files are read: a link to a device or a FIFO would never end or never answer.
// The main menu loads the records each time it starts: a file that stays unreadable is said
// once, not at every load.
TEST_F(GameGlobalsTest, AFileThatStaysUnreadableIsSaidOnce) {
    std::filesystem::create_directories(File("Li.dat"));
    std::filesystem::create_symlink("/dev/zero", File("Pi.dat"));
    // Three loads with two unreadable files would give six lines if each load spoke; two are
    // expected, one for each file.
    for (int load = 0; load < 3; ++load) GameGlobals::LoadAllData();
    EXPECT_EQ(LogLines().size(), 2u);
    // Removes the link itself, not the device it leads to.
    std::filesystem::remove(File("Pi.dat"));
    // Li.dat is still a folder in this load and the next, and must stay silent in both. Pi.dat is
    // missing, so defaults are written and its earlier complaint is forgotten.
    GameGlobals::LoadAllData();  // readable (here: missing) again, and written
    // The regular file just written has to go before a link can take its name.
    std::filesystem::remove(File("Pi.dat"));
    std::filesystem::create_symlink("/dev/zero", File("Pi.dat"));
    GameGlobals::LoadAllData();  // unreadable once more: said again
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot load data file " + File("Pi.dat")), std::string::npos) << lines[0];
}

TEST_F(GameGlobalsTest, OnlyRegularFilesAreRead) {
    // Reading the device would never end, and opening the FIFO without a writer would never
    // return. A loader that tried either would hang the test, not fail it.
    std::filesystem::create_symlink("/dev/zero", File("Pi.dat"));
    ASSERT_EQ(::mkfifo(File("Si.dat").c_str(), 0600), 0);
    GameGlobals::LoadAllData();
    EXPECT_TRUE(std::filesystem::is_symlink(File("Pi.dat")));
    EXPECT_TRUE(std::filesystem::is_fifo(File("Si.dat")));
    // Both saves must be refused, because replacing the link or the FIFO would destroy something
    // the game did not make.
    EXPECT_FALSE(GameGlobals::SavePlayerInfo());
    EXPECT_FALSE(GameGlobals::SaveSettingsInfo());
    size_t notRegular = 0;
    // Refused saves log lines of their own, so just the lines with this reason are counted: one
    // for each of the two files.
    for (const std::string& line : LogLines()) notRegular += line.find("not a regular file") != std::string::npos;
    EXPECT_EQ(notRegular, 2u);
}

TEST_F(GameGlobalsTest, AnOversizedFileIsDamaged) {
    // One byte over the cap. The letters are valid Base64 but decode to zero bytes, so nothing can
    // be salvaged and the defaults are written.
    WriteBytes(File("Pi.dat"), std::string(GameGlobals::kMaxDataFileBytes + 1, 'A'));
    GameGlobals::LoadAllData();
    EXPECT_TRUE(Exists(File("Pi.dat.corrupt")));
    EXPECT_EQ(ReadBytes(File("Pi.dat")), Fixture("first-start-Pi.dat"));
}

// Level 1 can always be played; the file is left as it is until the next level save.
TEST_F(GameGlobalsTest, AnEmptyLevelListPadsToTwentyWithLevel1Open) {
    // A list without entries is a valid file: nothing goes aside, and all twenty levels come from
    // the padding.
    WriteBytes(File("Li.dat"), Encoded("<ArrayOfLevelInfo></ArrayOfLevelInfo>"));
    const std::string before = ReadBytes(File("Li.dat"));
    GameGlobals::LoadAllData();
    ASSERT_EQ(GameGlobals::Levels.size(), 20u);
    EXPECT_TRUE(GameGlobals::Levels[0].IsEnabled);
    for (size_t i = 1; i < 20; ++i) EXPECT_FALSE(GameGlobals::Levels[i].IsEnabled) << i;
    EXPECT_EQ(ReadBytes(File("Li.dat")), before);

    // Now the file itself says that level 1 is locked. The load must open it in memory all the
    // same, or no level could be started.
    WriteBytes(File("Li.dat"), Encoded("<ArrayOfLevelInfo><LevelInfo><LevelNumber>1</LevelNumber>"
                                       "<IsEnabled>false</IsEnabled></LevelInfo></ArrayOfLevelInfo>"));
    GameGlobals::LoadAllData();
    EXPECT_TRUE(GameGlobals::Levels[0].IsEnabled);
}

TEST_F(GameGlobalsTest, WithoutADataFolderNothingIsWritten) {
    // An empty folder means that there is nowhere to save. The paths must stay empty too: joining
    // the file name to nothing would give "/Pi.dat", a file in the root folder.
    GameGlobals::Initialise("");
    GameGlobals::LoadAllData();
    EXPECT_FALSE(GameGlobals::SavePlayerInfo());
    EXPECT_TRUE(GameGlobals::FilePathPlayerInfo.empty());
    EXPECT_FALSE(Exists("/Pi.dat"));
    // Two lines for the load of three records and the refused save together, so the lack of a
    // folder is not repeated for each record.
    EXPECT_EQ(LogLines().size(), 2u);
}

TEST_F(GameGlobalsTest, DumpNamesEveryField) {
    GameGlobals::LoadAllData();
    nlohmann::json dump = GameGlobals::DumpJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : dump.items()) keys.push_back(key);
    // The complete list of keys. Since whole lists are compared, a key that is added fails the
    // test just as one that is missing, so a new field has to be entered here as well.
    std::vector<std::string> expected = {
        "MIN_CAMERA_SIZE", "MAX_CAMERA_SIZE", "MAX_LEVEL", "SHOW_FPS", "UI_MARGINS", "FireBallCost",
        "ElectricBallCost", "SpikeBallCost", "CheckPointCost", "ExtraLifeCost", "SceneToLoad",
        "FilePathLevelInfo", "FilePathSettingsInfo", "FilePathPlayerInfo", "Levels", "GameSettings",
        "PlayerData", "DistanceTemp", "SmashTemp", "ServiceUserID", "PlayLevelIntros"};
    // Both sides are sorted, so the order in the table above does not matter.
    std::sort(keys.begin(), keys.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);

    // A scene that is not set appears as null. The key is still there, so a reader need not tell
    // absent from unset.
    EXPECT_TRUE(dump["SceneToLoad"].is_null());
    EXPECT_EQ(dump["UI_MARGINS"], nlohmann::json::array({25.0, 25.0}));
    EXPECT_EQ(dump["SpikeBallCost"], 20);
    EXPECT_EQ(dump["MAX_CAMERA_SIZE"], 12.0);
    EXPECT_EQ(dump["Levels"].size(), 20u);
    EXPECT_EQ(dump["Levels"][0], nlohmann::json({{"LevelNumber", 1}, {"Stars", 1}, {"IsEnabled", true}, {"BestJumpsCount", 0}}));
    EXPECT_EQ(dump["GameSettings"], nlohmann::json({{"SFXVolume", 100}, {"MusicVolume", 100}}));
    // The number of fields in the player record; a new one changes it.
    EXPECT_EQ(dump["PlayerData"].size(), 10u);
    EXPECT_EQ(dump["PlayerData"]["ShowHand"], true);
    EXPECT_EQ(dump["FilePathPlayerInfo"], File("Pi.dat"));

    GameGlobals::SceneToLoad = "Level7";
    // FF can never occur in UTF-8, and the JSON library throws by default when it has to write
    // such a string. So DumpJson must repair the name before it goes in.
    GameGlobals::PlayerData.PlayerName = "bad\xFF";  // typed text can be anything; the dump stays valid JSON
    dump = GameGlobals::DumpJson();
    EXPECT_EQ(dump["SceneToLoad"], "Level7");
    // Turning the dump into text is the step that would throw; building it is not enough to show
    // the problem.
    EXPECT_NO_THROW((void)dump.dump());
}

}  // namespace
