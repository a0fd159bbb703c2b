// fb-include-check on small trees: the folder rules read from their READMEs, and each
// kind of break reported with its file, line and the rule it breaks; folders that
// include each other, even where every rule allows it, with the includes that do it;
// folder lists in READMEs that fall behind the tree.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Process.h"

namespace {

using ::testing::ElementsAre;

const std::string kFixtures = std::string(FB_SOURCE_DIR) + "/tests/fixtures/includes/";

fbtest::ProcessResult Check(const std::string& tree) {
    return fbtest::RunProcess(fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/tools/fb-include-check") + " " +
                              fbtest::ShellQuote(kFixtures + tree));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines of a run on a tree that must fail (exit status 1).
std::vector<std::string> Refusals(const std::string& tree) {
    const auto r = Check(tree);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    return Lines(r.output);
}

// Inherited rules, "the standard library only", wildcards, bare paths joined by "and",
// prose after the list, a folder including itself (also by a path beside the file),
// tests/ without a rule and third-party headers in quotes: all allowed.
TEST(IncludeCheck, ATreeThatKeepsItsRulesPasses) {
    const auto r = Check("good");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, "10 includes in 9 files follow the folder rules\n");
}

TEST(IncludeCheck, EachBrokenRuleIsNamedWithItsFileAndLine) {
    EXPECT_THAT(Refusals("wrong"),
                ElementsAre("game/ball/README.md:3: May include names game/globlas, which is no folder or file here",
                            "platform/README.md:5: lists terrain/, which does not exist",
                            "platform/core/Engine.cpp:4: includes platform/render/Draw.h, but platform/core may "
                            "include only platform/base (platform/core/README.md:3)",
                            "platform/render/Draw.h:2: includes game/ball/Ball.h, but platform/render may include "
                            "only platform/* (platform/README.md:7)",
                            "include cycle: platform/anim -> platform/render (platform/anim/Track.h:2) -> "
                            "platform/anim (platform/render/Draw.h:3)",
                            "5 problem(s) with the folder rules in 5 includes of 5 files"));
}

// A README that lists its sub-folders must list every one that holds code, however deep the
// code lies (audio/ has only audio/backends/); one with no code (data/) need not be listed,
// and `unit/<area>/` lists unit/.
TEST(IncludeCheck, AFolderOfCodeItsParentsReadmeDoesNotListIsRefused) {
    EXPECT_THAT(Refusals("unlisted"),
                ElementsAre("platform/README.md: does not list audio/, a folder of code here (a line \"- `audio/` ...\")",
                            "platform/README.md: does not list render/, a folder of code here (a line \"- `render/` ...\")",
                            "2 problem(s) with the folder rules in 3 includes of 5 files"));
}

TEST(IncludeCheck, AMissingTreeIsAUsageError) {
    const auto r = Check("no-such-tree");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.output, ::testing::HasSubstr("usage: fb-include-check ROOT"));
}

}  // namespace
