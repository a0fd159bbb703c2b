#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <tuple>

#include "platform/render/TextLayout.h"

namespace fbtest {
namespace {

// A wrap of 0 means that only line breaks in the text start a new line.
fb::TextStyle Style(float px, float wrap = 0, fb::TextAlign align = fb::TextAlign::Left) {
    fb::TextStyle s;
    s.pixelSize = px;
    s.wrapWidth = wrap;
    s.align = align;
    return s;
}

TEST(TextLayout, LineBreaksAndWrappingCountLines) {
    fb::TextSize one = fb::MeasureText("Jumps : 3", Style(20));
    EXPECT_EQ(one.lines, 1);
    EXPECT_GT(one.width, 40.0f);
    EXPECT_GT(one.height, 20.0f);
    fb::TextSize two = fb::MeasureText("Jumps : 3\nLevel best : -", Style(20));
    EXPECT_EQ(two.lines, 2);
    EXPECT_FLOAT_EQ(two.height, 2 * one.height);
    fb::TextSize blank = fb::MeasureText("A\n\nB", Style(20));
    EXPECT_EQ(blank.lines, 3) << "an empty line still takes its height";

    const char* sentence = "No Ads available. Try later.";
    float full = fb::MeasureText(sentence, Style(20)).width;
    // Three quarters of the unwrapped width is too narrow for one line but leaves ample room for
    // two.
    fb::TextSize wrapped = fb::MeasureText(sentence, Style(20, full * 0.75f));
    EXPECT_EQ(wrapped.lines, 2);
    EXPECT_LE(wrapped.width, full * 0.75f);
    // A single word longer than the width stays whole on its line.
    EXPECT_EQ(fb::MeasureText("Supercalifragilistic", Style(20, 10)).lines, 1);
}

TEST(TextLayout, RunsKeepTheirColoursAndMergeWhenEqual) {
    fb::Color white{1, 1, 1, 1}, yellow{1, 0.92f, 0.016f, 1};
    // The first two runs share a colour and must become one piece. The third has a line break
    // inside, so "120" ends the first line and "next" starts the second in the same white.
    std::vector<fb::TextRun> runs = {{"* 3. ", yellow}, {"Ann >>> ", yellow}, {"120\nnext", white}};
    const fb::TextLayout& layout = fb::LayoutText(runs, Style(16));
    ASSERT_EQ(layout.lines.size(), 2u);
    ASSERT_EQ(layout.lines[0].pieces.size(), 2u);
    EXPECT_EQ(layout.lines[0].pieces[0].text, "* 3. Ann >>> ");
    EXPECT_EQ(layout.lines[0].pieces[0].color, yellow);
    EXPECT_EQ(layout.lines[0].pieces[1].text, "120");
    // Pieces follow each other without a gap: the second begins where the first ends.
    EXPECT_FLOAT_EQ(layout.lines[0].pieces[1].x, layout.lines[0].pieces[0].width);
    EXPECT_EQ(layout.lines[1].pieces[0].text, "next");
    EXPECT_EQ(layout.lines[1].pieces[0].color, white);
}

TEST(TextLayout, AlignmentShiftsEachLineWithinTheBlock) {
    std::vector<fb::TextRun> runs = {{"wide line here\nab", {}}};
    const fb::TextLayout& center = fb::LayoutText(runs, Style(16, 0, fb::TextAlign::Center));
    float wide = center.lines[0].width, narrow = center.lines[1].width;
    EXPECT_FLOAT_EQ(center.lines[0].pieces[0].x, 0);
    // With no wrap width the block is as wide as its longest line, so the short line moves in by
    // half the difference.
    EXPECT_NEAR(center.lines[1].pieces[0].x, (wide - narrow) / 2, 0.01f);
    const fb::TextLayout& right = fb::LayoutText(runs, Style(16, 300, fb::TextAlign::Right));
    // With a wrap width, lines align to that width of 300 and not to the longest line.
    EXPECT_NEAR(right.lines[1].pieces[0].x, 300 - narrow, 0.01f);
}

// Texts of a line's pieces, left to right.
std::vector<std::string> Pieces(const fb::TextLayout& layout, size_t line = 0) {
    std::vector<std::string> out;
    for (const fb::TextPiece& p : layout.lines.at(line).pieces) out.push_back(p.text);
    return out;
}

const std::string kSarah = "\xD7\xA9\xD7\xA8\xD7\x94";          // Hebrew
const std::string kMuhammad = "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF";  // Arabic
const std::string kPriya = "\xE0\xA4\xAA\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA4\xBF\xE0\xA4\xAF\xE0\xA4\xBE";  // Devanagari

TEST(TextLayout, LatinStaysOnePlainPieceInTheFirstFont) {
    std::vector<fb::TextRun> runs = {{"Zo\xC3\xAB >>> 12.3", {}}};
    const fb::TextLayout& layout = fb::LayoutText(runs, Style(16));
    ASSERT_EQ(Pieces(layout), std::vector<std::string>{"Zo\xC3\xAB >>> 12.3"});
    const fb::TextPiece& p = layout.lines[0].pieces[0];
    EXPECT_EQ(p.font, 0);
    EXPECT_EQ(p.shaping, fb::TextShaping{});
    EXPECT_EQ(p.baselineShift, 0);
}

TEST(TextLayout, EachScriptIsShapedInItsOwnFontAndDirection) {
    const struct {
        std::string text;
        int font;
        const char* script;
        bool rightToLeft;
    } cases[] = {
        {kSarah, 0, "Hebr", true},     // DejaVu has Hebrew
        {kMuhammad, 2, "Arab", true},  // Arabic goes to the font made for it, though DejaVu has it too
        {kPriya, 3, "Deva", false},
        {"\xE6\x9D\xB1\xE4\xBA\xAC", 1, "Hani", false},
        {"\xD0\x9E\xD0\xBB\xD1\x8C\xD0\xB3\xD0\xB0", 0, "Cyrl", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<fb::TextRun> runs = {{c.text, {}}};
        const fb::TextLayout& layout = fb::LayoutText(runs, Style(16));
        ASSERT_EQ(Pieces(layout), std::vector<std::string>{c.text});
        const fb::TextPiece& p = layout.lines[0].pieces[0];
        EXPECT_EQ(p.font, c.font);
        EXPECT_EQ(p.shaping, (fb::TextShaping{c.script, c.rightToLeft}));
        EXPECT_GT(p.width, 10);
    }
    // The shaper is told the script: joined Arabic letters and the Devanagari conjunct with
    // its vowel sign come out otherwise than the same letters shaped plainly.
    for (const auto& [word, font, script, rightToLeft] :
         {std::tuple{kMuhammad, 2, "Arab", true}, std::tuple{kPriya, 3, "Deva", false}}) {
        int shaped = 0, plain = 0, h = 0;
        TTF_SizeUTF8(fb::Fonts::Shaped(32, false, font, {script, rightToLeft}), word.c_str(), &shaped, &h);
        TTF_SizeUTF8(fb::Fonts::Shaped(32, false, font, {}), word.c_str(), &plain, &h);
        EXPECT_NE(shaped, plain) << word;
        EXPECT_EQ(fb::MeasureText(word, Style(32)).width, static_cast<float>(shaped)) << word;
    }
}

TEST(TextLayout, RightToLeftTextIsPutInVisualOrder) {
    // In a left-to-right line a right-to-left word takes its place among the others.
    std::vector<fb::TextRun> mixed = {{"abc " + kSarah + " def", {}}};
    const fb::TextLayout& a = fb::LayoutText(mixed, Style(16));
    EXPECT_EQ(Pieces(a), (std::vector<std::string>{"abc ", kSarah, " def"}));
    // An isolated name keeps its digits and the score after it in place; the marks are not drawn.
    std::vector<fb::TextRun> row = {{fb::IsolateDirection(kSarah + " 12") + " >>> 5", {}}};
    const fb::TextLayout& b = fb::LayoutText(row, Style(16));
    EXPECT_EQ(Pieces(b), (std::vector<std::string>{"12", kSarah + " ", " >>> 5"}));
    EXPECT_TRUE(b.lines[0].pieces[1].shaping.rightToLeft);
    EXPECT_FALSE(b.lines[0].pieces[2].shaping.rightToLeft);
    for (size_t i = 1; i < b.lines[0].pieces.size(); ++i) {
        EXPECT_FLOAT_EQ(b.lines[0].pieces[i].x, b.lines[0].pieces[i - 1].x + b.lines[0].pieces[i - 1].width);
    }
    // Without the isolate the digits would join the Arabic name and the row would turn around.
    std::vector<fb::TextRun> bare = {{kMuhammad + " >>> 20.0", {}}};
    EXPECT_EQ(Pieces(fb::LayoutText(bare, Style(16))).front(), "20.0");
    std::vector<fb::TextRun> isolated = {{fb::IsolateDirection(kMuhammad) + " >>> 20.0", {}}};
    EXPECT_EQ(Pieces(fb::LayoutText(isolated, Style(16))), (std::vector<std::string>{kMuhammad, " >>> 20.0"}));
    EXPECT_EQ(fb::IsolateDirection("Bob 7"), "Bob 7");
    EXPECT_EQ(fb::IsolateDirection("\xE6\x9D\xB1\xE4\xBA\xAC"), "\xE6\x9D\xB1\xE4\xBA\xAC");
}

TEST(TextLayout, TheCaretStandsBesideItsCharacterInEitherDirection) {
    const fb::TextStyle style = Style(20);
    const float abc = fb::MeasureText("abc", style).width;
    EXPECT_FLOAT_EQ(fb::TextCaretX("abc", style, 0), 0);
    EXPECT_FLOAT_EQ(fb::TextCaretX("abc", style, 3), abc);
    EXPECT_GT(fb::TextCaretX("abc ", style, 4), abc) << "a typed space moves the caret";
    // Right to left: before the first letter is the right edge, after the last the left one.
    const float sarah = fb::MeasureText(kSarah, style).width;
    EXPECT_FLOAT_EQ(fb::TextCaretX(kSarah, style, 0), sarah);
    EXPECT_FLOAT_EQ(fb::TextCaretX(kSarah, style, kSarah.size()), 0);
    const float middle = fb::TextCaretX(kSarah, style, 2);
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, sarah);
    // After "abc " comes the Hebrew word: its first letter sits at its right edge.
    const std::string both = "abc " + kSarah;
    EXPECT_NEAR(fb::TextCaretX(both, style, 4), fb::MeasureText(both, style).width, 0.5f);
    EXPECT_FLOAT_EQ(fb::TextCaretX("", style, 0), 0);
    EXPECT_GT(fb::TextCaretX("  ", style, 2), 0) << "blanks alone move it too";
}

}  // namespace
}  // namespace fbtest
