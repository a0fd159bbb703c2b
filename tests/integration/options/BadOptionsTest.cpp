// Every binary of ours refuses a bad option value the same way: exit status 2 and one line
// that names the option, says what it needs, shows what it got, and points at --help;
// nothing starts (no window, no database, no search).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs the built programs as child processes, driven by tables. Each run goes through RunIn in a
// temporary folder of its own, and the tests look only at what comes back: the exit status, the
// output text and, for refusals, the folder's contents. The first test pins the wording and shape
// of refusals, the second the layout of the help text. Both build the expected text from the
// program's name, so that name must match what the program prints about itself.
struct Program {
    const char* name;
    // Starts with a slash because it is appended straight to FB_BINARY_DIR.
    const char* path;  // under the build folder
};

constexpr Program kGame{"flingball", "/flingball"};
constexpr Program kServer{"flingball-server", "/server/flingball-server"};
constexpr Program kSolver{"fb-solve", "/tools/fb-solve"};

// Runs `program` with `args` in `dir` (where the server would make its database).
fbtest::ProcessResult RunIn(const Program& program, const std::string& args, const fbtest::TempDir& dir) {
    // The cd comes first so that files made under relative names land in `dir`, where the caller
    // can look for them. The args go in unquoted so that the shell splits "Level1 --jobs 0" into
    // three words; an argument with a space or shell character needs its own quoting. With
    // /dev/null as input, a program that reads stdin gets end of file instead of waiting.
    return fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && " +
                              fbtest::ShellQuote(std::string(FB_BINARY_DIR) + program.path) + " " + args + " </dev/null");
}

struct Case {
    // A reference, not a copy, so it must name a Program that outlives the table, as the constants
    // above do.
    const Program& program;
    const char* args;
    // Matched as a prefix, so it may stop early: "--trusted-proxy: " leaves the reason after it
    // open.
    const char* refusal;  // the line without "PROGRAM: " and " (see PROGRAM --help)"
};

// Malformed and out-of-range values expect different wording: "5x" is no whole number, while
// twenty nines, too big for 64 bits, still gets the range message. An empty value ("--data-dir=")
// is reported as "", a missing one as nothing.
const Case kCases[] = {
    {kGame, "--frames 5x", "--frames needs a whole number, got \"5x\""},
    {kGame, "--frames -5", "--frames must be between 0 and 1000000000, got \"-5\""},
    {kGame, "--frames 99999999999999999999", "--frames must be between 0 and 1000000000, got \"99999999999999999999\""},
    {kGame, "--size 12by3", "--size needs WIDTHxHEIGHT, got \"12by3\""},
    {kGame, "--size 0x720", "--size: width and height must be between 1 and 16384, got \"0x720\""},
    {kGame, "--seed -1", "--seed must be between 0 and 18446744073709551615, got \"-1\""},
    {kGame, "--seed 0x10", "--seed needs a whole number, got \"0x10\""},
    {kGame, "--ads none", "--ads needs house or test, got \"none\""},
    {kGame, "--renderer opengl", "--renderer needs auto, software or gl, got \"opengl\""},
    {kGame, "--headless=yes", "--headless takes no value, got \"yes\""},
    {kGame, "--data-dir=", "--data-dir needs a value, got \"\""},
    {kGame, "--headless --script", "--script needs a value, got nothing"},
    {kGame, "--fullscreen", "unknown option \"--fullscreen\""},
    {kGame, "Level1", "unexpected argument \"Level1\""},
    {kServer, "--threads 0", "--threads must be between 1 and 2147483647, got \"0\""},
    {kServer, "--token-limit 1.5", "--token-limit needs a whole number, got \"1.5\""},
    {kServer, "--listen localhost", "--listen needs HOST:PORT, got \"localhost\""},
    {kServer, "--listen 127.0.0.1:65536", "--listen: the port must be between 0 and 65535, got \"127.0.0.1:65536\""},
    {kServer, "--idle-timeout 30y", "--idle-timeout needs a time such as 30s or 500ms, got \"30y\""},
    {kServer, "--session-idle 0s", "--session-idle must be between 1ms and 3650d, got \"0s\""},
    {kServer, "--session-idle 1e300d", "--session-idle must be between 1ms and 3650d, got \"1e300d\""},
    {kServer, "--no-limits=1", "--no-limits takes no value, got \"1\""},
    {kServer, "--db", "--db needs a value, got nothing"},
    {kServer, "--trusted-proxy 10.0.0.0/99", "--trusted-proxy: "},
    {kServer, "--ranks redis://h:6379/0", "--ranks needs --store"},
    {kSolver, "Level1 --max-jumps 1zz", "--max-jumps needs a whole number, got \"1zz\""},
    {kSolver, "Level1 --jobs 0", "--jobs must be between 1 and 2147483647, got \"0\""},
    {kSolver, "Level1 --budget 0", "--budget must be above 0, got \"0\""},
    {kSolver, "Level1 --budget nan", "--budget needs a number, got \"nan\""},
    {kSolver, "Level1 --beam", "--beam needs a whole number, got nothing"},
    {kSolver, "Level1 Level2", "unexpected argument \"Level2\""},
    {kSolver, "--max-jumps 3", "missing LEVEL"},
    {kSolver, "Level1 --jump 3", "unknown option \"--jump\""},
};

TEST(BadOptions, AreRefusedInOneShapeByEveryBinaryBeforeAnythingStarts) {
    for (const Case& c : kCases) {
        // Made anew for each case, or a file left by one would fail the emptiness check of all
        // later ones.
        fbtest::TempDir dir;
        const auto r = RunIn(c.program, c.args, dir);
        const std::string name = c.program.name;
        EXPECT_EQ(r.exitCode, 2) << name << " " << c.args << ": " << r.output;
        // One line and nothing else: the refusal comes before any start-up message.
        EXPECT_THAT(r.output, StartsWith(name + ": " + c.refusal)) << name << " " << c.args;
        EXPECT_THAT(r.output, ::testing::EndsWith(" (see " + name + " --help)\n")) << name << " " << c.args;
        // The first newline must also be the last character, which proves a single line: in "ab\n"
        // it is at 2, and the size is 3. Empty output would pass here, since npos equals 0 - 1,
        // but the prefix check above rejects it.
        EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << name << " " << c.args << ": " << r.output;
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << name << " " << c.args << " left files behind";
    }
}

TEST(BadOptions, HelpListsEveryOptionInTheSameLayout) {
    const struct {
        const Program& program;
        // Descriptions start at column 22, so the padding is part of each entry. An option too
        // long for that, such as --connections-per-address N, has its description on the next
        // line, indented by 22 spaces.
        std::vector<std::string> entries;  // as they start their lines
    } helps[] = {
        {kGame, {"  --headless          no window", "  --frames N          stop after N frames (0 to 1000000000)",
                 "  --ads house|test    "}},
        {kServer, {"  --listen HOST:PORT  address", "  --connections-per-address N\n                      connections",
                   "  --no-group-commit   "}},
        {kSolver, {"usage: fb-solve LEVEL [options]\n       fb-solve LEVEL --play SCRIPT", "  LEVEL               ",
                   "  --max-jumps N       "}},
    };
    for (const auto& h : helps) {
        fbtest::TempDir dir;
        const auto r = RunIn(h.program, "--help", dir);
        const std::string name = h.program.name;
        EXPECT_EQ(r.exitCode, 0) << name;
        EXPECT_THAT(r.output, HasSubstr("usage: " + name + " ")) << name;
        // The newlines on both sides make this match a whole line only.
        EXPECT_THAT(r.output, HasSubstr("\n  --help              this text\n")) << name;
        for (const std::string& entry : h.entries) EXPECT_THAT(r.output, HasSubstr(entry)) << name;
        // Steps from newline to newline; text after the last newline is not measured.
        for (size_t start = 0, end; (end = r.output.find('\n', start)) != std::string::npos; start = end + 1) {
            // Counts bytes without the newline, so a line of exactly 80 passes.
            EXPECT_LE(end - start, 80u) << name << ": " << r.output.substr(start, end - start);
        }
    }
}

}  // namespace
