// The rules every binary's command line shares; their refusals through the real binaries
// are in tests/integration/options.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/CommandLine.h"

namespace {

using Outcome = fb::CommandLine::Outcome;

struct Parsed {
    Outcome outcome = Outcome::Refused;
    std::string refusal;
    bool quiet = false;
    std::string out, level;
    std::vector<std::string> peers;
    int count = 7;
};

Parsed Parse(std::vector<const char*> args) {
    Parsed p;
    fb::CommandLine line("tool", "A tool.");
    line.Positional("LEVEL", p.level, "the level")
        .Flag("--quiet", p.quiet, "say less")
        .Text("--out", "FILE", p.out, "where to write")
        .Texts("--peer", "A", p.peers, "a peer; may be given several times")
        .Whole("--count", "N", p.count, 1, 9, "how many");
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
    EXPECT_EQ(p.out, "b");
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(p.peers, (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(p.quiet);

    // A value may look like an option; after "--" everything is positional; "-" is a value.
    p = Parse({"--out", "--quiet", "--", "-L"});
    ASSERT_EQ(p.outcome, Outcome::Run) << p.refusal;
    EXPECT_EQ(p.out, "--quiet");
    EXPECT_FALSE(p.quiet);
    EXPECT_EQ(p.level, "-L");
    EXPECT_EQ(Parse({"-"}).level, "-");

    // --help still reads the other options (the game's help reads --content) and needs no
    // positional, but a bad value is still refused.
    p = Parse({"--out", "o", "-h"});
    EXPECT_EQ(p.outcome, Outcome::Help);
    EXPECT_EQ(p.out, "o");
    p = Parse({"--help", "--count", "10"});
    EXPECT_EQ(p.outcome, Outcome::Refused);
    EXPECT_EQ(p.refusal, "--count must be between 1 and 9, got \"10\"");

    // A refused value leaves the default in place.
    p = Parse({"L", "--count", "3x"});
    EXPECT_EQ(p.refusal, "--count needs a whole number, got \"3x\"");
    EXPECT_EQ(p.count, 7);
    EXPECT_EQ(Parse({""}).refusal, "LEVEL must not be empty");
}

// An address: a scheme of its list, a host, and a port from 1 to 65535 where one is given.
TEST(CommandLine, UrlsNeedAHostAndAPortThatFits) {
    using Fit = fb::CommandLine::Fit;
    const std::vector<std::string> http = {"http", "https"};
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

    std::string into;
    fb::CommandLine line("tool", "A tool.");
    line.Url("--service", "URL", into, http, "where");
    const char* args[] = {"tool", "--service", "http://127.0.0.1:99999999999"};
    EXPECT_EQ(line.Parse(3, args), Outcome::Refused);
    EXPECT_EQ(line.Refusal(), "--service: the port must be between 1 and 65535, got \"http://127.0.0.1:99999999999\"");
    EXPECT_TRUE(into.empty());
}

TEST(CommandLine, HelpIsBuiltFromTheTable) {
    int n = 0;
    bool b = false;
    fb::CommandLine line("tool", "A tool.");
    line.Usage("LEVEL [options]")
        .Whole("--count", "N", n, 1, 9, "how many")
        .Flag("--a-very-long-option-name", b, "its help goes on the next line, wrapped at eighty columns like all the others")
        .Epilogue("Notes.");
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

}  // namespace
