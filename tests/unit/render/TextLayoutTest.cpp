/*
 * Checks how text is measured and laid out, with no engine or render target involved. MeasureText
 * gives the size of a block and its number of lines, while LayoutText splits coloured runs into
 * lines of placed pieces. Expected positions are built from measured widths, so they do not depend
 * on the exact shape of the font.
 */
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace fbtest
