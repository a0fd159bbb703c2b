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

// Folders and files the game may not read (another user's): one line naming them, never an
// exception, and a file that cannot be read is never replaced. Run as "nobody" like the test above.
TEST(UnreadableSaveTest, FoldersAndFilesTheGameMayNotReadAreSaidOnceAndLeftAlone) {
    const bool root = ::geteuid() == 0;
    if (root && fbtest::RunProcess("command -v setpriv && id nobody").exitCode != 0) GTEST_SKIP() << "no setpriv or nobody";
    const std::string asOtherUser = root ? "setpriv --reuid=nobody --regid=nogroup --clear-groups -- " : "";
    const struct {
        const char* what;
        const char* target;  // made unreadable: relative to the case's folder
        const char* args;
        int exitCode;
        const char* line;
    } cases[] = {
        {"templates", "content/templates", "--headless --frames 5", 2,
         "content/templates: the folder cannot be read: Permission denied"},
        {"scenes", "content/scenes", "--headless --frames 5", 2, "content/scenes: the folder cannot be read: Permission denied"},
        {"device.id", "data/device.id", "--headless --frames 5", 0,
         "cannot read data/device.id (Permission denied); it is left as it is"},
        {"window.json", "data/window.json", "--frames 3", 0, "cannot read data/window.json (Permission denied); the window opens at its default place and the file is left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fbtest::TempDir dir;
        fs::permissions(dir.Path(), fs::perms::all);
        fs::copy(FB_CONTENT_DIR, dir / "content", fs::copy_options::recursive);
        fs::create_directories(dir / "data");
        fs::permissions(dir / "data", fs::perms::all);
        if (std::string(c.target).starts_with("data/")) dir.Write(c.target, "a player's own\n");
        const std::string target = dir / c.target;
        const std::string before = fs::is_regular_file(target) ? fbtest::TempDir::Read(target) : "";
        ASSERT_EQ(::chmod(target.c_str(), root ? 0700 : 0), 0);
        if (!root && ::access(target.c_str(), R_OK) == 0) GTEST_SKIP() << "the file stays readable here";
        const auto r = fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) +
                                          " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 60 " + asOtherUser +
                                          fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") +
                                          " --content content --data-dir data " + c.args + " </dev/null");
        ::chmod(target.c_str(), 0755);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("terminate called"), std::string::npos) << r.output;
        // Said once, the lines that follow from it not at all.
        size_t mentions = 0;
        for (size_t at = r.output.find(c.what); at != std::string::npos; at = r.output.find(c.what, at + 1)) ++mentions;
        EXPECT_EQ(mentions, 1u) << r.output;
        if (!before.empty()) {
            EXPECT_EQ(fbtest::TempDir::Read(target), before);  // never replaced
        }
    }
}

}  // namespace
