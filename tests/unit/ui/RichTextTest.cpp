// Colour tags in labels: well-formed ones colour their text, everything else shows
// as typed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/RichText.h"

namespace fbtest {
namespace {

using fb::Color;
using fb::TextRun;

// Differs from the colours the tags below produce, so text left in the label's own colour cannot
// be mistaken for tagged text.
constexpr Color kBase{0.1f, 0.2f, 0.3f, 1.0f};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kYellow{1, 1, 0, 1};

// Writes the run boundaries as well as the colours, so text with the right colours split in the
// wrong places still fails. std::to_string prints six decimals, which hides smaller float
// differences.
std::string Describe(const std::vector<TextRun>& spans) {
    std::string out;
    for (const TextRun& s : spans) {
        out += "[" + s.text + "|" + std::to_string(s.color.r) + "," + std::to_string(s.color.g) + "," +
               std::to_string(s.color.b) + "," + std::to_string(s.color.a) + "]";
    }
    return out;
}

// The expected runs are in text order, and an empty list means that no run is produced, not one
// empty run.
struct Case {
    const char* input;
    std::vector<TextRun> expected;
};

TEST(RichText, TagsColourTheirTextAndAnythingElseShowsAsTyped) {
    // Neighbouring text of one colour must come back as a single run. In "1 < 2 and
    // <color=red>3</color>" the lone "<" does not split the text before the tag.
    const Case cases[] = {
        {"plain", {{"plain", kBase}}},
        {"<color=yellow>New level best : 5 jumps !!!</color>", {{"New level best : 5 jumps !!!", kYellow}}},
        {"a<color=#ff0000>b</color>c", {{"a", kBase}, {"b", kRed}, {"c", kBase}}},
        {"<color=#0000FFff>x</color>", {{"x", kBlue}}},
        {"<COLOR=\"Yellow\">x</Color>", {{"x", kYellow}}},
        // Nested: the innermost open tag is the one that closes.
        {"<color=red>a<color=blue>b</color>c</color>d", {{"a", kRed}, {"b", kBlue}, {"c", kRed}, {"d", kBase}}},
        {"<color=red>one\ntwo</color>\nthree", {{"one\ntwo", kRed}, {"\nthree", kBase}}},
        // Malformed: as typed.
        {"<b>bold</b>", {{"<b>bold</b>", kBase}}},
        {"<color=nope>x</color>", {{"<color=nope>x</color>", kBase}}},
        {"<color=#12345>x</color>", {{"<color=#12345>x</color>", kBase}}},
        {"<color=#gg0000>x</color>", {{"<color=#gg0000>x</color>", kBase}}},
        {"<color=>x</color>", {{"<color=>x</color>", kBase}}},
        {"<color=red>never closed", {{"<color=red>never closed", kBase}}},
        {"closed twice</color>", {{"closed twice</color>", kBase}}},
        {"a <color=red", {{"a <color=red", kBase}}},
        {"<>", {{"<>", kBase}}},
        {"1 < 2 and <color=red>3</color>", {{"1 < 2 and ", kBase}, {"3", kRed}}},
        {"<<color=red>x</color>>", {{"<", kBase}, {"x", kRed}, {">", kBase}}},
        // An unclosed outer tag shows as typed; the matched inner pair still colours.
        {"<color=red>a<color=blue>b</color>", {{"<color=red>a", kBase}, {"b", kBlue}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<TextRun> spans = fb::ParseRichText(c.input, kBase);
        EXPECT_EQ(Describe(spans), Describe(c.expected)) << c.input;
    }
}

TEST(RichText, TagAlphaIsScaledByTheLabelsAndPlainModeIgnoresTags) {
    // The label's alpha of 0.5 multiplies the tag's 80 in hex, 128 / 255, giving about 0.251.
    // Green stays at 1, so the fade touches alpha alone.
    Color faded{0.1f, 0.2f, 0.3f, 0.5f};
    auto spans = fb::ParseRichText("<color=#00ff0080>x</color>", faded);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_NEAR(spans[0].color.a, 0.5f * 128.0f / 255.0f, 1e-5f);
    EXPECT_FLOAT_EQ(spans[0].color.g, 1.0f);

    // False as the second argument turns tag handling off, so the text comes back whole. With the
    // default, the colour tag disappears while the unsupported <b> stays visible.
    EXPECT_EQ(fb::VisibleText("<color=red>x</color>", false), "<color=red>x</color>");
    EXPECT_EQ(fb::VisibleText("<color=red>* 3.</color> <b>"), "* 3. <b>");
}

}  // namespace
}  // namespace fbtest
