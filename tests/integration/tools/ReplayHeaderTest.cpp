// fb-replay-header on a copy of a small content folder: a replay goes stale when its
// scene or any template it uses (directly or through another template) changes, and
// the message names the replay and the file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Only ever the source of a copy; the tests change files in the temporary folder, so this tree
// stays as it is.
const std::string kFixture = std::string(FB_SOURCE_DIR) + "/tests/fixtures/replayheader";

// Each test gets its own object and so its own copy of the fixture, which it may change freely.
// Run points the tool at the content folder of that copy, and Check compares the replays there
// with that content.
class ReplayHeader : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(kFixture, dir.Path(), fs::copy_options::recursive);
    }
    fbtest::ProcessResult Run(const std::string& arguments) {
        // The arguments go into the shell command as they are, so one string can hold an option
        // and its value; a caller that passes a path has to quote it first.
        return fbtest::RunProcess(fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/tools/fb-replay-header") +
                                  " --content " + fbtest::ShellQuote(dir / "content") + " " + arguments);
    }
    // The whole folder is checked, not one file, so a replay that a test adds counts in the totals
    // too.
    fbtest::ProcessResult Check() { return Run("--check " + fbtest::ShellQuote(dir.Path())); }

    fbtest::TempDir dir;
};

TEST_F(ReplayHeader, TheFixtureReplayMatchesAndItsHeaderIsWhatTheToolPrints) {
    const auto check = Check();
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output, "1 replay(s) match their content\n");
    const auto printed = Run("Yard");
    ASSERT_EQ(printed.exitCode, 0) << printed.output;
    // A substring, because Yard.txt also has a description line above the header and the input
    // commands below it.
    EXPECT_THAT(fbtest::TempDir::Read(dir / "Yard.txt"), HasSubstr(printed.output));
    // The template named in a field of another template is covered; the unused one is not.
    EXPECT_THAT(printed.output, HasSubstr("# covers templates/Spark.json "));
    EXPECT_THAT(printed.output, ::testing::Not(HasSubstr("Unused")));
}

TEST_F(ReplayHeader, AChangeToWhatTheSceneUsesMarksTheReplayStale) {
    struct Case {
        std::string what;
        std::function<void(fbtest::TempDir&)> change;
        std::string message;  // empty: still fresh
    };
    // Messages are matched as substrings, so a case pins the one line it is about. Emptying Ball,
    // for example, changes Ball.json as well, but what is asked for is that Spark.json is no
    // longer reached.
    const std::vector<Case> cases = {
        {"a template the scene places",
         [](fbtest::TempDir& d) { d.Write("content/templates/Crate.json", R"({"name": "Crate", "scale": [2, 2]})"); },
         "Yard.txt is stale: templates/Crate.json changed since it was made"},
        {"a template named in another template's field",
         [](fbtest::TempDir& d) { d.Write("content/templates/Spark.json", R"({"name": "Spark"})"); },
         "Yard.txt is stale: templates/Spark.json changed since it was made"},
        {"the scene itself",
         [](fbtest::TempDir& d) { d.Write("content/scenes/Yard.json", R"({"objects": [{"template": "Ball"}]})"); },
         "Yard.txt is stale: scenes/Yard.json changed since it was made"},
        {"a template newly used",
         [](fbtest::TempDir& d) {
             d.Write("content/templates/Crate.json", R"({"name": "Crate", "children": [{"template": "Unused"}]})");
         },
         "Yard.txt is stale: it now also uses templates/Unused.json"},
        {"a template dropped",
         [](fbtest::TempDir& d) { d.Write("content/templates/Ball.json", R"({"name": "Ball"})"); },
         "Yard.txt is stale: it no longer uses templates/Spark.json"},
        {"a template file gone",
         [](fbtest::TempDir& d) { fs::remove(d / "content/templates/Crate.json"); },
         "Yard.txt is stale: scenes/Yard.json uses templates/Crate.json, which does not exist"},
        {"a template nobody uses", [](fbtest::TempDir& d) { d.Write("content/templates/Unused.json", "{}"); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must start from a fresh fixture. Without the removal, changes would pile up
        // from case to case, and the copy would fail on files that already exist.
        fs::remove_all(dir.Path());
        fs::copy(kFixture, dir.Path(), fs::copy_options::recursive);
        c.change(dir);
        const auto r = Check();
        if (c.message.empty()) {
            EXPECT_EQ(r.exitCode, 0) << r.output;
        } else {
            EXPECT_EQ(r.exitCode, 1) << r.output;
            // The line break pins the end of the message, so extra text after it fails the case.
            EXPECT_THAT(r.output, HasSubstr(c.message + "\n"));
            EXPECT_THAT(r.output, HasSubstr("1 of 1 replay(s) stale"));
        }
    }
}

TEST_F(ReplayHeader, UpdateRewritesOnlyTheHeaderOfAStaleReplay) {
    dir.Write("content/templates/Spark.json", R"({"name": "Spark"})");
    const std::string before = fbtest::TempDir::Read(dir / "Yard.txt");
    const auto update = Run("--update " + fbtest::ShellQuote(dir / "Yard.txt"));
    ASSERT_EQ(update.exitCode, 0) << update.output;
    const auto check = Check();
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const std::string after = fbtest::TempDir::Read(dir / "Yard.txt");
    // Shows that the update really wrote something; the template change above must alter the
    // header.
    EXPECT_NE(after, before);
    const auto printed = Run("Yard");
    // The description line and the commands must survive byte for byte, with the header between
    // them equal to what the tool prints for the changed content.
    EXPECT_EQ(after, "# Rolls the ball into the crate (a fixture for fb-replay-header, never played).\n" +
                         printed.output + "wait 1\ndrag 600 360 500 360 0.3\n");
}

TEST_F(ReplayHeader, AReplayWithoutASceneLineIsRefused) {
    // This line lacks the word "content" before fnv1a64, so it does not count as a scene line.
    // Yard.txt beside it still matches, hence 1 of 2.
    dir.Write("Old.txt", "# scene Yard fnv1a64 cde4a008c344378a, seed 1, size 1280x720\nwait 1\n");
    const auto r = Check();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.output, HasSubstr("Old.txt has no scene line (# scene NAME content fnv1a64 HASH"));
    EXPECT_THAT(r.output, HasSubstr("1 of 2 replay(s) stale"));
}

}  // namespace
