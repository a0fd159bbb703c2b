#include <gtest/gtest.h>

#include "game/globals/PlayerNameRule.h"
#include "tests/support/NameCases.h"

namespace {

using game::PlayerNameRule;
using Verdict = PlayerNameRule::Verdict;

// The game's side of the table the service is held to as well (NameRuleServerTest).
TEST(PlayerNameRule, AcceptsWhatCanBeShownAndRefusesTheRest) {
    for (const fbtest::NameCase& c : fbtest::NameCases()) {
        SCOPED_TRACE(c.typed + " (" + c.why + ")");
        EXPECT_EQ(PlayerNameRule::Check(c.typed), c.verdict);
        EXPECT_EQ(fb::NameRule::Check(c.typed).name, c.kept);
        EXPECT_EQ(PlayerNameRule::Explain(c.verdict).empty(), c.verdict == Verdict::Accepted);
        // What is kept is a fixed point: checking it again keeps it as it is.
        if (c.verdict == Verdict::Accepted) {
            EXPECT_EQ(fb::NameRule::Check(c.kept).name, c.kept);
        }
    }
}

}  // namespace
