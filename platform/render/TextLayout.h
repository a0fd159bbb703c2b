#pragma once
// Fonts (DejaVu Sans through SDL2_ttf, opened once per pixel size, with Noto Sans CJK,
// Noto Sans Arabic UI and Noto Sans Devanagari UI behind it) and the layout of text runs
// into lines of pieces, each of one colour, one font, one script and one direction. A line
// is put in visual order by the Unicode bidirectional algorithm (FriBidi, left-to-right
// paragraphs), and a piece is shaped by HarfBuzz inside SDL2_ttf with its script and
// direction, so Arabic joins, Hebrew reads right to left and Devanagari's signs sit where
// they belong. Shared by measuring and drawing so that both agree to the pixel. Internal
// to fb_render.

#include <span>
#include <string>
#include <vector>

#include "platform/render/DrawContext.h"

typedef struct _TTF_Font TTF_Font;

namespace fb {

// How a piece is shaped: its script as an ISO 15924 tag ("Arab"), or empty for the
// font's plain shaping (Latin, and text that needs no script of its own), and whether
// it runs right to left.
struct TextShaping {
    std::string script;
    bool rightToLeft = false;
    bool operator==(const TextShaping&) const = default;
};

class Fonts {
public:
    // The font at a whole pixel size (clamped to 1..512); nullptr when the font
    // file cannot be opened (logged once).
    static TTF_Font* Get(int pixelSize, bool bold, int chainIndex = 0);
    // The same font set up to shape text as `shaping` says, for the next measure or render.
    static TTF_Font* Shaped(int pixelSize, bool bold, int chainIndex, const TextShaping& shaping);
    // The fonts tried in turn for a character: 0 DejaVu Sans, 1 Noto Sans CJK, 2 Noto Sans
    // Arabic UI, 3 Noto Sans Devanagari UI.
    static constexpr int kChainLength = 4;
    // The font for a character: the one made for its script when that font has it, else the
    // first font of the chain that has it (the first one when none has it).
    static int ChainIndexFor(char32_t codePoint, int pixelSize, bool bold);
    static bool Has(int chainIndex, char32_t codePoint, int pixelSize, bool bold);
    static int PixelSizeFor(float pixelSize);
    static const char* RegularPath();
    static const char* BoldPath();
};

struct TextPiece {
    std::string text;  // in logical order; the shaper puts a right-to-left piece's glyphs in visual order
    Color color;
    float x = 0;  // from the block's left edge, alignment included
    float width = 0;
    int font = 0;  // in the font chain
    TextShaping shaping;
    float baselineShift = 0;  // pixels down, so that every font's baseline meets the first font's
    // The bytes of the runs' text (all runs one after the other) that the piece shows.
    size_t sourceBegin = 0, sourceEnd = 0;
};

struct TextLine {
    std::vector<TextPiece> pieces;  // left to right
    float width = 0;
};

struct TextLayout {
    std::vector<TextLine> lines;
    TextSize size;
    int pixelSize = 0;
    bool bold = false;
    float ascent = 0;  // of the font, for placing pieces on a line
};

// Cached by runs and style; the reference stays valid until the next call.
const TextLayout& LayoutText(std::span<const TextRun> runs, const TextStyle& style);

}  // namespace fb
