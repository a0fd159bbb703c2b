#pragma once
// Fonts (DejaVu Sans through SDL2_ttf, opened once per pixel size, with Noto Sans CJK
// behind it for the characters DejaVu lacks) and the layout of text runs into lines of
// pieces of one colour and one font. Shared by measuring and drawing so that both
// agree to the pixel. Internal to fb_render.

#include <span>
#include <string>
#include <vector>

#include "platform/render/DrawContext.h"

typedef struct _TTF_Font TTF_Font;

namespace fb {

class Fonts {
public:
    // The font at a whole pixel size (clamped to 1..512); nullptr when the font
    // file cannot be opened (logged once).
    static TTF_Font* Get(int pixelSize, bool bold, int chainIndex = 0);
    // The fonts tried in turn for a character: 0 DejaVu Sans, 1 Noto Sans CJK.
    static constexpr int kChainLength = 2;
    // The first font of the chain that has the character (the first one when none has it).
    static int ChainIndexFor(char32_t codePoint, int pixelSize, bool bold);
    static int PixelSizeFor(float pixelSize);
    static const char* RegularPath();
    static const char* BoldPath();
};

struct TextPiece {
    std::string text;
    Color color;
    float x = 0;  // from the block's left edge, alignment included
    float width = 0;
    int font = 0;  // in the font chain
};

struct TextLine {
    std::vector<TextPiece> pieces;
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
