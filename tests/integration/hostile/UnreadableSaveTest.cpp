// A player file that exists but that the game may not read (another user's, mode 0600): the game
// plays on, says so, and never writes over it, even when a completed level saves the player. As
// root the game runs as "nobody" (skipped where that cannot be done); otherwise the file is made
// unreadable to ourselves.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/data/Base64.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(UnreadableSaveTest, CurrencyInAFileTheGameCannotReadSurvivesACompletedLevel) {
    fbtest::TempDir dir;
    std::string asOtherUser;
    if (::geteuid() == 0) {
        if (fbtest::RunProcess("command -v setpriv && id nobody").exitCode != 0) GTEST_SKIP() << "no setpriv or nobody";
        asOtherUser = "setpriv --reuid=nobody --regid=nogroup --clear-groups -- ";
    }
    fs::create_directories(dir / "data");
    fs::permissions(dir.Path(), fs::perms::all);
    fs::permissions(dir / "data", fs::perms::all);
    const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-16\"?><PlayerInfo><MainCurrency>500</MainCurrency>"
                            "<ShowHand>false</ShowHand></PlayerInfo>";
    const std::string bytes = fb::Base64::Encode(xml) + "\n";
    const std::string file = dir.Write("data/Pi.dat", bytes);
    ASSERT_EQ(::chmod(file.c_str(), asOtherUser.empty() ? 0 : 0600), 0);
    if (asOtherUser.empty() && ::access(file.c_str(), R_OK) == 0) GTEST_SKIP() << "the file stays readable here";

    auto r = fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && timeout -k 5 120 " + asOtherUser +
                                fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") +
                                " --headless --seed 1 --size 1280x720 --scene Level1 --data-dir data --log game.log --script " +
                                fbtest::ShellQuote(std::string(FB_SOURCE_DIR) + "/tests/replays/Level1.txt"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_TRUE(fs::exists(dir / "level1-completed.json")) << "the replay did not complete the level\n" << r.output;
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(fbtest::TempDir::Read(file), bytes);  // not a byte lost
    const std::string log = fbtest::TempDir::Read(dir / "game.log");
    EXPECT_NE(log.find("cannot load data file data/Pi.dat"), std::string::npos) << log;
    EXPECT_NE(log.find("not saving data file data/Pi.dat"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(dir / "data/Li.dat"));  // the readable records save as usual
}

}  // namespace
