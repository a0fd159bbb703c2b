// `cmake --install` into a fresh prefix, then the installed game as a player
// would start it: from another folder, on the content of its own prefix.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using fbtest::ShellQuote;
using ::testing::HasSubstr;

// Installs the build once into a temporary prefix shared by the whole suite, then checks the
// result from outside: the files in place, the desktop's and systemd's own validators, and the
// installed programs run as separate processes. The install's exit status and output are kept with
// the prefix, and a failed install stops each test before its body. Tests build paths into the
// prefix and run the game from fresh folders of their own, reading back the JSON dumps its scripts
// write there. The prefix is not reset between tests, so a file added by one stays for those after
// it.
class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = new fbtest::TempDir();
        // The result is only stored here; SetUp asserts on it, so a failed install is reported
        // with its output in every test of the suite.
        install_ = new fbtest::ProcessResult(fbtest::RunProcess(
            "cmake --install " + ShellQuote(FB_BINARY_DIR) + " --prefix " + ShellQuote(prefix_->Path())));
    }
    static void TearDownTestSuite() {
        delete prefix_;
        delete install_;
    }
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to look at
    // a half-filled prefix.
    void SetUp() override { ASSERT_EQ(install_->exitCode, 0) << install_->output; }
    // Dereferences the shared prefix, so it may be called only between the suite's set-up and
    // tear-down, not while parameters or globals are initialised.
    static std::string Installed(const std::string& rel) { return *prefix_ / rel; }

    static fbtest::TempDir* prefix_;
    static fbtest::ProcessResult* install_;
};
fbtest::TempDir* InstallTest::prefix_ = nullptr;
fbtest::ProcessResult* InstallTest::install_ = nullptr;

TEST_F(InstallTest, PutsEveryPieceWhereTheDesktopLooks) {
    for (const char* file : {"bin/flingball", "bin/flingball-server", "libexec/flingball/fb-solve", "share/flingball/project.json",
                             "share/flingball/scenes/Level1.json", "share/flingball/templates/Ball.json",
                             "share/applications/flingball.desktop", "share/metainfo/io.github.flingball.Flingball.metainfo.xml",
                             "share/man/man6/flingball.6", "share/icons/hicolor/scalable/apps/flingball.svg",
                             "share/icons/hicolor/48x48/apps/flingball.png",
                             "share/icons/hicolor/512x512/apps/flingball.png"}) {
        EXPECT_TRUE(fs::is_regular_file(Installed(file))) << file;
    }
    // Each PNG is the size its folder says (the width and height in the IHDR chunk).
    for (int size : {48, 64, 128, 256, 512}) {
        const std::string png = fbtest::TempDir::Read(
            Installed("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/flingball.png"));
        // The highest byte read below is at offset 23, so a shorter file must stop the test here.
        ASSERT_GE(png.size(), 24u) << size;
        // PNG stores numbers with the high byte first: 00 00 02 00 reads as 2 << 8 = 512. The cast
        // to uint8_t matters where char is signed: the byte 0x80 of a width of 128 would otherwise
        // widen to 0xFFFFFF80.
        auto be32 = [&](size_t at) {
            return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
                   (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
        };
        // The 8-byte signature and the chunk's 4-byte length and 4-byte type come first, which
        // puts the width at 16 and the height at 20.
        EXPECT_EQ(be32(16), uint32_t(size));
        EXPECT_EQ(be32(20), uint32_t(size));
    }
}

TEST_F(InstallTest, DesktopEntryAndMetainfoValidate) {
    auto desktop = fbtest::RunProcess("desktop-file-validate " + ShellQuote(Installed("share/applications/flingball.desktop")));
    EXPECT_EQ(desktop.exitCode, 0) << desktop.output;
    EXPECT_EQ(desktop.output, "");  // no warnings either
    // With --no-net the validator doesn't try to reach the URLs in the file, so the result doesn't
    // depend on a connection.
    auto meta = fbtest::RunProcess("appstreamcli validate --no-net " +
                                   ShellQuote(Installed("share/metainfo/io.github.flingball.Flingball.metainfo.xml")));
    EXPECT_EQ(meta.exitCode, 0) << meta.output;
    const std::string entry = fbtest::TempDir::Read(Installed("share/applications/flingball.desktop"));
    EXPECT_THAT(entry, HasSubstr("Categories=Game;ArcadeGame;"));
    // The newline in the pattern ends the value: a path or a file extension after the name would
    // fail, while the categories above may be followed by more.
    EXPECT_THAT(entry, HasSubstr("Icon=flingball\n"));
    EXPECT_THAT(entry, HasSubstr("Exec=flingball\n"));
}

// The server's unit as systemd reads it, with its hardening, on the options file installed
// beside it, which the server finds good.
TEST_F(InstallTest, TheServerUnitVerifiesAndNamesAGoodOptionsFile) {
    const std::string unit = Installed("lib/systemd/system/flingball-server.service");
    ASSERT_TRUE(fs::is_regular_file(unit));
    const auto verify = fbtest::RunProcess("systemd-analyze verify " + ShellQuote(unit));
    EXPECT_EQ(verify.exitCode, 0) << verify.output;
    EXPECT_EQ(verify.output, "");
    const std::string text = fbtest::TempDir::Read(unit);
    const std::string server = Installed("bin/flingball-server"), options = Installed("etc/flingball-server.conf");
    // The unit must name the absolute paths of this temporary prefix, so paths fixed for another
    // prefix would fail here.
    EXPECT_THAT(text, HasSubstr("\nExecStart=" + server + " --config " + options + "\n"));
    for (const char* line : {"DynamicUser=yes", "StateDirectory=flingball-server", "ProtectSystem=strict",
                             "NoNewPrivileges=yes", "Restart=on-failure", "RestartPreventExitStatus=2"}) {
        // The newlines on both sides demand the whole line, so a setting that is commented out or
        // has a longer value doesn't count.
        EXPECT_THAT(text, HasSubstr("\n" + std::string(line) + "\n"));
    }
    const auto check = fbtest::RunProcess(ShellQuote(server) + " --config " + ShellQuote(options) + " --check-config");
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

// The installed game reads its own prefix's content, not the source tree it was
// built from: a scene that exists only in the prefix boots, from a folder with
// nothing of the game in it.
TEST_F(InstallTest, InstalledGameRunsFromAnyFolderOnItsOwnContent) {
    fbtest::TempDir elsewhere;
    // The copy goes into the shared prefix under a name of its own, leaving the installed Level1
    // as it was.
    fs::copy_file(Installed("share/flingball/scenes/Level1.json"), Installed("share/flingball/scenes/OnlyInstalled.json"),
                  fs::copy_options::overwrite_existing);
    elsewhere.Write("script.txt", "frames 10\ndump state.json\n");
    // The data folder, script and dump are relative names, so the cd places them all in the
    // temporary folder.
    auto r = fbtest::RunProcess("cd " + ShellQuote(elsewhere.Path()) + " && " + ShellQuote(Installed("bin/flingball")) +
                                " --headless --scene OnlyInstalled --data-dir data --script script.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto dump = nlohmann::json::parse(fbtest::TempDir::Read(elsewhere / "state.json"));
    EXPECT_EQ(dump["scene"], "OnlyInstalled");
    EXPECT_FALSE(dump["objects"].empty());

    auto help = fbtest::RunProcess("cd " + ShellQuote(elsewhere.Path()) + " && " + ShellQuote(Installed("bin/flingball")) +
                                   " --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_THAT(help.output, HasSubstr("How to play"));
    // The help text names the scene copied in above, so its list too must come from the prefix's
    // content.
    EXPECT_THAT(help.output, HasSubstr("OnlyInstalled"));
}

// The installed editor finds its solver in libexec/flingball and proves a level of one jump.
TEST_F(InstallTest, TheInstalledEditorProvesALevelWithItsOwnSolver) {
    fbtest::TempDir elsewhere;
    elsewhere.Write("script.txt", "wait 0.2\nworld drag 12 -0.9 -1 -0.9 0.3\nframes 2\nclick ProveButton\nframes 1\n"
                                  "await 60\nframes 2\ndump state.json\n");
    auto r = fbtest::RunProcess("cd " + ShellQuote(elsewhere.Path()) + " && " + ShellQuote(Installed("bin/flingball")) +
                                " --headless --seed 1 --size 1280x720 --scene EditorScene --data-dir data --script script.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto dump = nlohmann::json::parse(fbtest::TempDir::Read(elsewhere / "state.json"));
    EXPECT_TRUE(dump["editor"]["proved"]) << r.output;
    // The drag in the script sets up a level that one jump solves, so the par reported after the
    // proof must be 1.
    EXPECT_EQ(dump["editor"]["par"], 1);
}

}  // namespace
