// The rules every binary's command line shares; their refusals through the real binaries
// are in tests/integration/options.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/CommandLine.h"
#include "tests/support/TempDir.h"

namespace {

using Outcome = fb::CommandLine::Outcome;

// What one parse left behind, copied out so that it can be checked after the CommandLine itself is
// gone. The count starts at 7, which is within the allowed 1 to 9 but is passed by none of these
// tests, so a 7 afterwards means that the option wrote nothing.
struct Parsed {
    Outcome outcome = Outcome::Refused;
    std::string refusal;
    bool quiet = false;
    std::string out, level;
    std::vector<std::string> peers;
    int count = 7;
};

// Runs one small table over the given arguments. The options write straight into the fields of p,
// so p is declared before the line that refers to it. Each call starts from fresh defaults, so
// nothing carries over from one case to the next.
Parsed Parse(std::vector<const char*> args) {
    Parsed p;
    fb::CommandLine line("tool", "A tool.");
    line.Positional("LEVEL", p.level, "the level")
        .Flag("--quiet", p.quiet, "say less")
        .Text("--out", "FILE", p.out, "where to write")
        .Texts("--peer", "A", p.peers, "a peer; may be given several times")
        .Whole("--count", "N", p.count, 1, 9, "how many");
    // The tool's name takes the place of argv[0], so the tests list only real arguments. Parse
    // skips it: with "L1" first, LEVEL becomes "L1" and not "tool".
    args.insert(args.begin(), "tool");
    p.outcome = line.Parse(static_cast<int>(args.size()), args.data());
    p.refusal = line.Refusal();
    return p;
}

TEST(CommandLine, SharedRules) {
    // Both spellings of a value; the last of a repeated option wins; a collecting one keeps all.
    Parsed p = Parse({"L1", "--out=a", "--out", "b", "--count=3", "--peer", "x", "--peer=y", "--quiet"});
    ASSERT_EQ(p.outcome, Outcome::Run) << p.refusal;
    EXPECT_EQ(p.level, "L1");
    // "--out=a" stores "a" first, then "--out" "b" replaces it.
    EXPECT_EQ(p.out, "b");
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(p.peers, (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(p.quiet);

    // A value may look like an option; after "--" everything is positional; "-" is a value.
    p = Parse({"--out", "--quiet", "--", "-L"});
    ASSERT_EQ(p.outcome, Outcome::Run) << p.refusal;
    EXPECT_EQ(p.out, "--quiet");
    // "--quiet" was used up as the value of --out, so the flag itself was never given.
    EXPECT_FALSE(p.quiet);
    EXPECT_EQ(p.level, "-L");
    EXPECT_EQ(Parse({"-"}).level, "-");

    // --help still reads the other options (the game's help reads --content) and needs no
    // positional, but a bad value is still refused.
    p = Parse({"--out", "o", "-h"});
    // LEVEL is absent here, yet the outcome is Help and not a refusal. The short form -h works
    // although the table does not declare it.
    EXPECT_EQ(p.outcome, Outcome::Help);
    EXPECT_EQ(p.out, "o");
    p = Parse({"--help", "--count", "10"});
    // The refusal wins over the help even though --help came first: 10 is one past the upper bound
    // of 9.
    EXPECT_EQ(p.outcome, Outcome::Refused);
    EXPECT_EQ(p.refusal, "--count must be between 1 and 9, got \"10\"");

    // A refused value leaves the default in place.
    p = Parse({"L", "--count", "3x"});
    // The whole text has to be a number. The leading 3 is neither accepted nor stored, as the
    // untouched 7 on the next line shows.
    EXPECT_EQ(p.refusal, "--count needs a whole number, got \"3x\"");
    EXPECT_EQ(p.count, 7);
    // An empty argument does count as a given LEVEL, so it gets a refusal of its own.
    EXPECT_EQ(Parse({""}).refusal, "LEVEL must not be empty");
}

// An address: a scheme of its list, a host, and a port from 1 to 65535 where one is given.
TEST(CommandLine, UrlsNeedAHostAndAPortThatFits) {
    using Fit = fb::CommandLine::Fit;
    // The caller chooses the schemes. The ftp address below is refused because its scheme is not
    // in this list.
    const std::vector<std::string> http = {"http", "https"};
    // OutOfRange is for a port made of digits whose number lies outside 1 to 65535, even one too
    // big for 32 bits such as 99999999999. Anything else is NotTheForm: "-1" is not plain digits,
    // "h:" promises a port and gives none, and a user name, a space or a query is not accepted. An
    // address without any port fits.
    const std::pair<const char*, Fit> cases[] = {
        {"http://127.0.0.1:8080", Fit::Fits},     {"https://scores.example:443/v1/", Fit::Fits},
        {"http://[::1]:1", Fit::Fits},            {"http://localhost", Fit::Fits},
        {"http://h:65535", Fit::Fits},            {"http://h:0", Fit::OutOfRange},
        {"http://h:65536", Fit::OutOfRange},      {"http://h:99999999999", Fit::OutOfRange},
        {"http://h:-1", Fit::NotTheForm},         {"http://h:", Fit::NotTheForm},
        {"http://:80", Fit::NotTheForm},          {"http://", Fit::NotTheForm},
        {"ftp://h:21", Fit::NotTheForm},          {"127.0.0.1:8080", Fit::NotTheForm},
        {"http://user:pw@h:1", Fit::NotTheForm},  {"http://h:1/a b", Fit::NotTheForm},
        {"http://h:1?x=1", Fit::NotTheForm},      {"http://[::1", Fit::NotTheForm},
    };
    for (const auto& [url, fit] : cases) EXPECT_EQ(fb::CommandLine::ReadUrl(url, http), fit) << url;

    // The same check through a declared option: a port out of range gets its own message with the
    // bounds in it, and the target variable stays untouched.
    std::string into;
    fb::CommandLine line("tool", "A tool.");
    line.Url("--service", "URL", into, http, "where");
    const char* args[] = {"tool", "--service", "http://127.0.0.1:99999999999"};
    EXPECT_EQ(line.Parse(3, args), Outcome::Refused);
    EXPECT_EQ(line.Refusal(), "--service: the port must be between 1 and 65535, got \"http://127.0.0.1:99999999999\"");
    EXPECT_TRUE(into.empty());
}

// Compares the whole text, so any change to spacing or wrapping shows up here. Help starts at
// column 22; "  --count N" is 11 wide and is padded up to it, while the long option is 27 wide and
// pushes its help to the next line. There the first row ends at 79 columns, and "like" would carry
// it past eighty.
TEST(CommandLine, HelpIsBuiltFromTheTable) {
    int n = 0;
    bool b = false;
    fb::CommandLine line("tool", "A tool.");
    line.Usage("LEVEL [options]")
        .Whole("--count", "N", n, 1, 9, "how many")
        .Flag("--a-very-long-option-name", b, "its help goes on the next line, wrapped at eighty columns like all the others")
        .Epilogue("Notes.");
    // Two parts come from no text given above: "(1 to 9)" is made from the bounds of --count, and
    // the --help row is added by the CommandLine itself.
    EXPECT_EQ(line.Help(),
              "A tool.\n"
              "\n"
              "usage: tool LEVEL [options]\n"
              "\n"
              "  --count N           how many (1 to 9)\n"
              "  --a-very-long-option-name\n"
              "                      its help goes on the next line, wrapped at eighty columns\n"
              "                      like all the others\n"
              "  --help              this text\n"
              "\n"
              "Notes.\n");
}

// The same table read from a file: every value form, the command line over the file
// (a collecting option's values too), and faults named with their line.
struct Configured {
    // Starts as Refused, with the same unused 7 as in Parsed, so an option that neither the file
    // nor the arguments set can be recognised.
    Outcome outcome = Outcome::Refused;
    std::string refusal, out, name;
    std::vector<std::string> peers;
    bool quiet = false;
    int count = 7;
};

// Like Parse, but with a config file named ahead of the other arguments. One table serves both
// sources, so a name in the file is the option's name without its dashes.
Configured ParseWithFile(const std::string& file, std::vector<const char*> args) {
    Configured c;
    fb::CommandLine line("tool", "A tool.");
    line.ConfigFile("--config", "FILE", "options from FILE")
        .Flag("--quiet", c.quiet, "say less")
        .Text("--out", "FILE", c.out, "where to write")
        .Text("--name", "NAME", c.name, "a name")
        .Texts("--peer", "A", c.peers, "a peer; may be given several times")
        .Whole("--count", "N", c.count, 1, 9, "how many");
    // The pointer from c_str() lasts only as long as the string behind it. The caller's string,
    // even a temporary one, lives until this call returns, which covers the parse.
    args.insert(args.begin(), {"tool", "--config", file.c_str()});
    c.outcome = line.Parse(static_cast<int>(args.size()), args.data());
    c.refusal = line.Refusal();
    return c;
}

TEST(CommandLine, ReadsTheSameOptionsFromAFile) {
    fbtest::TempDir folder;
    // The file opens with a UTF-8 byte order mark and mixes CRLF with plain LF line ends. None of
    // these bytes may end up in a name or a value.
    const std::string file = folder.Write("tool.conf",
                                          "\xEF\xBB\xBF# made by hand\r\n"
                                          "count = 3   # a comment after a value\r\n"
                                          "\r\n"
                                          "  out = 'C:\\literal # not a comment'\n"
                                          "name = \"Zo\\u00EB \\\"Z\\\" \\U0001F642\"\n"
                                          "quiet = false\n"
                                          "peer = [\"a\", 'b' , c]\n"
                                          "peer = d\n");
    Configured c = ParseWithFile(file, {});
    ASSERT_EQ(c.outcome, Outcome::Run) << c.refusal;
    EXPECT_EQ(c.count, 3);
    // Single quotes keep everything as written: the backslash starts no escape and the # starts no
    // comment.
    EXPECT_EQ(c.out, "C:\\literal # not a comment");
    EXPECT_EQ(c.name, "Zo\u00EB \"Z\" \U0001F642");
    EXPECT_FALSE(c.quiet);
    // The list and the later single value add up in file order, and the bare word c needs no
    // quotes.
    EXPECT_EQ(c.peers, (std::vector<std::string>{"a", "b", "c", "d"}));

    // The command line wins, whatever its place, and a list given there replaces the file's.
    c = ParseWithFile(file, {"--count", "5", "--peer", "x", "--quiet"});
    ASSERT_EQ(c.outcome, Outcome::Run) << c.refusal;
    EXPECT_EQ(c.count, 5);
    EXPECT_EQ(c.peers, (std::vector<std::string>{"x"}));
    EXPECT_TRUE(c.quiet);
    EXPECT_EQ(c.out, "C:\\literal # not a comment");
    // In the file above, quiet = false equals the default and so proves little; this one shows
    // that a file can switch the flag on.
    EXPECT_TRUE(ParseWithFile(folder.Write("flag.conf", "quiet = true\n"), {}).quiet);

    // A bad value on the command line is refused before the file is read.
    EXPECT_EQ(ParseWithFile(folder / "none.conf", {"--count", "0"}).refusal, "--count must be between 1 and 9, got \"0\"");
}

TEST(CommandLine, RefusesAFileLineByLine) {
    fbtest::TempDir folder;
    const struct {
        const char* text;
        const char* refusal;  // after "FILE:"
    } cases[] = {
        {"count = 3\ncolour = red\n", "2: unknown option \"colour\""},
        {"count = 10\n", "1: count must be between 1 and 9, got \"10\""},
        {"count = \n", "1: count has no value"},
        {"count = # nothing\n", "1: count has no value"},
        {"out = \"a\" b\n", "1: out has more after its value"},
        {"out = \"a\\qb\"\n", "1: out has an unknown escape \\q"},
        {"out = \"\\u12\"\n", "1: out has a broken \\u escape"},
        {"out = \"\\uD800\"\n", "1: out has a broken \\u escape"},
        {"out = 'open\n", "1: out has a quote that is not closed"},
        {"peer = [\"a\", \"b\"\n", "1: peer has a list that is not closed with ]"},
        {"peer = [\"a\"] b\n", "1: peer has more after its value"},
        {"count = [1]\n", "1: count takes one value, not a list"},
        {"count = 1\ncount = 2\n", "2: count is given twice (first on line 1)"},
        {"quiet = 1\n", "1: quiet needs true or false, got \"1\""},
        {"[tool]\n", "1: sections are not used: write NAME = VALUE lines"},
        {"= 3\n", "1: the line is not NAME = VALUE"},
        {"--count = 3\n", "1: \"--count\": names go without their dashes here"},
        {"help = true\n", "1: unknown option \"help\""},
        {"config = other\n", "1: config cannot be given in a config file"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new file name for each case, so the path in a refusal belongs to that case alone.
        const std::string file = folder.Write("bad" + std::to_string(n++) + ".conf", c.text);
        const Configured parsed = ParseWithFile(file, {});
        EXPECT_EQ(parsed.outcome, Outcome::Refused) << c.text;
        EXPECT_EQ(parsed.refusal, file + ":" + c.refusal) << c.text;
    }
    // With no file there is no line to name, so the message carries only the path. The / binds
    // tighter than the +, so the path is joined before it is appended.
    EXPECT_EQ(ParseWithFile(folder / "none.conf", {}).refusal, "cannot read the config file " + folder / "none.conf");
}

}  // namespace
