#include <gtest/gtest.h>

#include "game/globals/PlayerNameRule.h"

namespace {

using game::PlayerNameRule;
using Verdict = PlayerNameRule::Verdict;

TEST(PlayerNameRule, AcceptsWhatCanBeShownAndRefusesTheRest) {
    const struct {
        const char* name;
        Verdict verdict;
    } cases[] = {
        {"Ann", Verdict::Accepted},
        {"  Ann  ", Verdict::Accepted},                        // spaces around a name stay as typed
        {"Zoë Ünal", Verdict::Accepted},
        {"12345678901234567890", Verdict::Accepted},           // 20 code points
        {"ééééééééééééééééééé\xC3\xA9", Verdict::Accepted},    // 20 code points, 40 bytes
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", Verdict::Accepted},  // joined emoji
        {"", Verdict::Empty},
        {"123456789012345678901", Verdict::TooLong},
        {"   ", Verdict::NothingVisible},
        {"\xE2\x80\x8B\xE2\x80\x8D\xEF\xBB\xBF", Verdict::HiddenCharacter},  // zero-width space, BOM
        {"\xE2\x80\x8D \xE2\x80\x8D", Verdict::NothingVisible},              // joiners and a space only
        {"\xE3\x85\xA4\xE3\x85\xA4", Verdict::NothingVisible},              // Hangul fillers only
        {"\xCD\x8F\xEF\xBE\xA0", Verdict::NothingVisible},                  // grapheme joiner, halfwidth filler
        {"A\xEF\xB8\x8F", Verdict::Accepted},                                 // a letter with a variation selector
        {"Ann\tB", Verdict::HiddenCharacter},
        {"Ann\nB", Verdict::HiddenCharacter},
        {"A\x7F", Verdict::HiddenCharacter},
        {"A\xC2\x85", Verdict::HiddenCharacter},                // NEL, a C1 control
        {"\xE2\x80\xAE" "nnA", Verdict::HiddenCharacter},       // right-to-left override
        {"A\xE2\x81\xA6" "B", Verdict::HiddenCharacter},        // left-to-right isolate
        {"A\xE2\x81\xA9", Verdict::HiddenCharacter},            // pop directional isolate
        {"A\xE2\x80\xA8" "B", Verdict::HiddenCharacter},        // line separator
        {"A\xE2\x80\xA9", Verdict::HiddenCharacter},            // paragraph separator
        {"A\xC2\xAD" "B", Verdict::HiddenCharacter},            // soft hyphen
        {"\xFF" "Ann", Verdict::NotUtf8},
        {"Ann\xC3", Verdict::NotUtf8},                          // cut sequence
        {"\xC0\xAF", Verdict::NotUtf8},                         // overlong
        {"\xED\xA0\x80", Verdict::NotUtf8},                     // surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlayerNameRule::Check(c.name), c.verdict) << c.name;
        EXPECT_EQ(PlayerNameRule::Explain(c.verdict).empty(), c.verdict == Verdict::Accepted);
    }
}

}  // namespace
