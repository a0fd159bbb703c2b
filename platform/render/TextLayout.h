#pragma once
// Fonts (DejaVu Sans through SDL2_ttf, opened once per pixel size) and the layout
// of text runs into lines of same-coloured pieces. Shared by measuring and drawing
// so that both agree to the pixel. Internal to fb_render.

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
    static TTF_Font* Get(int pixelSize, bool bold);
    static int PixelSizeFor(float pixelSize);
    static const char* RegularPath();
    static const char* BoldPath();
};

struct TextPiece {
    std::string text;
    Color color;
    float x = 0;  // from the block's left edge, alignment included
    float width = 0;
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
