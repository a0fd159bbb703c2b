/*
 * Breaks coloured text runs into lines of positioned pieces and keeps the results for reuse.
 * LayoutText looks a layout up by its key and calls BuildLayout on a miss; that cuts the runs into
 * atoms, gathers atoms until a line is full, and has FinishLine turn them into pieces of one
 * colour and one font. Measuring and splitting both go through Fonts, which opens font files on
 * demand and holds them until exit.
 */
#include "platform/render/TextLayout.h"

#include <SDL_ttf.h>

#include <cstdio>
#include <map>
#include <tuple>
#include <unordered_map>

#include "platform/base/Log.h"

namespace fb {
namespace {

constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Package fonts-noto-cjk; the collection's first face (index 0) serves every CJK script.
constexpr const char* kCjkRegular = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* kCjkBold = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";

// The first call's outcome is remembered, so a failed start is logged once and not tried again.
bool EnsureTtf() {
    static bool ok = [] {
        if (TTF_WasInit() || TTF_Init() == 0) return true;
        Log::Line(std::string("text: cannot start the font library: ") + TTF_GetError());
        return false;
    }();
    return ok;
}

float MeasureWith(TTF_Font* font, const std::string& text) {
    if (!font || text.empty()) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
    return static_cast<float>(w);
}

// One code point at `i` (moved past it); invalid bytes read as U+FFFD, one byte each.
char32_t NextCodePoint(const std::string& s, size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the length, and 0 marks a byte that cannot start a sequence.
    // For C3 A9 the lead gives length 2 and leaves 3, then 3 * 64 + 41 makes 233, which is U+00E9.
    // The caller must pass an i inside the string.
    const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    return cp;
}

struct Segment {
    std::string text;
    int font;
};

// The text cut where the font that draws it changes.
std::vector<Segment> SplitByFont(const std::string& text, int pixelSize, bool bold) {
    std::vector<Segment> out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        const char32_t cp = NextCodePoint(text, i);
        // Spaces and marks stay with what they follow.
        const bool neutral = cp == ' ' || (cp >= 0x300 && cp <= 0x36F) || cp == 0x200D || cp == 0xFE0F;
        const int font = neutral && !out.empty() ? out.back().font : Fonts::ChainIndexFor(cp, pixelSize, bold);
        if (out.empty() || out.back().font != font) out.push_back({{}, font});
        // Copies the source bytes rather than the decoded value, so the segments joined together
        // give back the input exactly, invalid bytes included.
        out.back().text.append(text, start, i - start);
    }
    return out;
}

// Each stretch is measured in the font that will draw it, as FinishLine does for the finished
// pieces.
float MeasureWidth(int pixelSize, bool bold, const std::string& text) {
    float w = 0;
    for (const Segment& seg : SplitByFont(text, pixelSize, bold)) {
        w += MeasureWith(Fonts::Get(pixelSize, bold, seg.font), seg.text);
    }
    return w;
}

// A word with its trailing spaces, in one colour; or a hard line break.
struct Atom {
    std::string text;
    Color color;
    bool lineBreak = false;
};

// The end of a run also ends an atom. "a  b" followed by a newline gives "a  ", "b" and a break;
// leading spaces become an atom of their own.
std::vector<Atom> SplitAtoms(std::span<const TextRun> runs) {
    std::vector<Atom> atoms;
    for (const TextRun& run : runs) {
        const std::string& s = run.text;
        size_t i = 0;
        while (i < s.size()) {
            if (s[i] == '\n') {
                atoms.push_back({{}, run.color, true});
                ++i;
                continue;
            }
            size_t j = i;
            while (j < s.size() && s[j] != ' ' && s[j] != '\n') ++j;
            while (j < s.size() && s[j] == ' ') ++j;
            atoms.push_back({s.substr(i, j - i), run.color, false});
            i = j;
        }
    }
    return atoms;
}

std::string RTrimSpaces(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Consumes lineAtoms and leaves it empty for the next line. With no atoms it still appends a line,
// of width 0, which is how blank lines keep their height.
void FinishLine(TextLayout& layout, std::vector<Atom>& lineAtoms) {
    TextLine line;
    for (size_t k = 0; k < lineAtoms.size(); ++k) {
        Atom& a = lineAtoms[k];
        // Neighbouring atoms of one colour are joined before measuring, so the font sees whole
        // stretches of text instead of single words.
        if (!line.pieces.empty() && line.pieces.back().color == a.color) {
            line.pieces.back().text += a.text;
        } else {
            line.pieces.push_back({a.text, a.color, 0, 0});
        }
    }
    // Spaces at the line's end would count towards its width and push centred or right-aligned
    // text off its place. A piece left empty here yields no segment below.
    if (!line.pieces.empty()) line.pieces.back().text = RTrimSpaces(line.pieces.back().text);
    // Each piece drawn by one font.
    std::vector<TextPiece> split;
    for (const TextPiece& p : line.pieces) {
        for (Segment& seg : SplitByFont(p.text, layout.pixelSize, layout.bold)) {
            split.push_back({std::move(seg.text), p.color, 0, 0, seg.font});
        }
    }
    line.pieces = std::move(split);
    float x = 0;
    for (TextPiece& p : line.pieces) {
        p.x = x;
        p.width = MeasureWith(Fonts::Get(layout.pixelSize, layout.bold, p.font), p.text);
        x += p.width;
    }
    line.width = x;
    layout.lines.push_back(std::move(line));
    lineAtoms.clear();
}

TextLayout BuildLayout(std::span<const TextRun> runs, const TextStyle& style) {
    TextLayout layout;
    layout.pixelSize = Fonts::PixelSizeFor(style.pixelSize);
    layout.bold = style.bold;
    TTF_Font* font = Fonts::Get(layout.pixelSize, style.bold);
    // With no font the metrics are estimated from the requested size, so layout still gives a
    // usable line height and ascent.
    float lineHeight = font ? static_cast<float>(TTF_FontLineSkip(font)) : style.pixelSize * 1.17f;
    layout.ascent = font ? static_cast<float>(TTF_FontAscent(font)) : style.pixelSize * 0.93f;

    std::vector<Atom> atoms = SplitAtoms(runs);
    std::vector<Atom> lineAtoms;
    float lineWidth = 0;
    for (Atom& a : atoms) {
        if (a.lineBreak) {
            FinishLine(layout, lineAtoms);
            lineWidth = 0;
            continue;
        }
        float w = MeasureWidth(layout.pixelSize, layout.bold, a.text);
        // The word is tested without its trailing spaces, since those may hang over the edge: with
        // 60 used of 100, a word of 38 plus a space of 5 still fits. A word wider than the limit
        // gets a line to itself and is not broken.
        if (style.wrapWidth > 0 && !lineAtoms.empty() &&
            lineWidth + MeasureWidth(layout.pixelSize, layout.bold, RTrimSpaces(a.text)) > style.wrapWidth) {
            FinishLine(layout, lineAtoms);
            lineWidth = 0;
        }
        lineWidth += w;
        lineAtoms.push_back(std::move(a));
    }
    // Runs even with nothing gathered, so empty text has one line and a final newline adds a blank
    // one.
    FinishLine(layout, lineAtoms);

    float widest = 0;
    for (const TextLine& l : layout.lines) widest = std::max(widest, l.width);
    // Alignment works inside the wrap width when there is one, else inside the widest line. In a
    // frame of 200, a line of 120 shifts by 40 when centred and by 80 when right-aligned.
    float frame = style.wrapWidth > 0 ? style.wrapWidth : widest;
    for (TextLine& l : layout.lines) {
        float shift = 0;
        if (style.align == TextAlign::Center) shift = (frame - l.width) * 0.5f;
        if (style.align == TextAlign::Right) shift = frame - l.width;
        for (TextPiece& p : l.pieces) p.x += shift;
    }
    layout.size.width = widest;
    layout.size.lineHeight = lineHeight * style.lineSpacing;
    layout.size.lines = static_cast<int>(layout.lines.size());
    layout.size.height = layout.size.lineHeight * static_cast<float>(layout.size.lines);
    return layout;
}

// Must cover whatever BuildLayout reads from the style and runs; a field left out would bring back
// a layout made for other settings. Colours belong here because the pieces store them, and the
// control characters mark where a run begins and its text starts.
std::string CacheKey(std::span<const TextRun> runs, const TextStyle& style) {
    char head[96];
    std::snprintf(head, sizeof head, "%d|%d|%d|%.3f|%.3f|", Fonts::PixelSizeFor(style.pixelSize), style.bold ? 1 : 0,
                  static_cast<int>(style.align), style.wrapWidth, style.lineSpacing);
    std::string key = head;
    for (const TextRun& r : runs) {
        char c[64];
        std::snprintf(c, sizeof c, "\x1f%.4f,%.4f,%.4f,%.4f\x1e", r.color.r, r.color.g, r.color.b, r.color.a);
        key += c;
        key += r.text;
    }
    return key;
}

}  // namespace

// Rounds to the nearest whole pixel before clamping, so 0.3 gives 1 and 600 gives 512.
int Fonts::PixelSizeFor(float pixelSize) {
    int px = static_cast<int>(std::lround(pixelSize));
    return Clamp(px, 1, 512);
}

const char* Fonts::RegularPath() { return kRegular; }
const char* Fonts::BoldPath() { return kBold; }

int Fonts::ChainIndexFor(char32_t codePoint, int pixelSize, bool bold) {
    // ASCII goes straight to the first font, which spares the commonest characters a glyph lookup.
    if (codePoint < 0x80) return 0;
    for (int i = 0; i < kChainLength; ++i) {
        TTF_Font* font = Get(pixelSize, bold, i);
        if (font && TTF_GlyphIsProvided32(font, codePoint)) return i;
    }
    return 0;
}

// The returned font belongs to the table here, so callers must not close it.
TTF_Font* Fonts::Get(int pixelSize, bool bold, int chainIndex) {
    // Open for the whole run; closed at exit so that leak checks stay quiet.
    struct OpenFonts {
        std::map<std::tuple<int, bool, int>, TTF_Font*> byKey;
        ~OpenFonts() {
            for (auto& entry : byKey) {
                if (entry.second) TTF_CloseFont(entry.second);
            }
        }
    };
    static OpenFonts open;
    auto& fonts = open.byKey;
    static bool reported[kChainLength] = {};
    if (!EnsureTtf()) return nullptr;
    // Clamped before the key is made, so out-of-range requests share the entry of the nearest
    // valid one.
    pixelSize = Clamp(pixelSize, 1, 512);
    chainIndex = Clamp(chainIndex, 0, kChainLength - 1);
    auto key = std::make_tuple(pixelSize, bold, chainIndex);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    const char* path = chainIndex == 0 ? (bold ? kBold : kRegular) : (bold ? kCjkBold : kCjkRegular);
    TTF_Font* font = TTF_OpenFontIndex(path, pixelSize, 0);
    if (!font && !reported[chainIndex]) {
        reported[chainIndex] = true;
        Log::Line(std::string("text: cannot open ") + path + ": " + TTF_GetError() +
                  (chainIndex == 0 ? " (package fonts-dejavu-core)" : " (package fonts-noto-cjk)"));
    }
    // A failed open is stored as null too, so the same file and size are not tried again on later
    // calls.
    fonts[key] = font;
    return font;
}

const TextLayout& LayoutText(std::span<const TextRun> runs, const TextStyle& style) {
    // Labels are laid out again every frame; most of them do not change.
    static std::unordered_map<std::string, TextLayout> cache;
    std::string key = CacheKey(runs, style);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    // Clearing destroys the stored layouts, which is why a returned reference must not be held
    // across another call. Adding an entry alone would leave the others in place.
    if (cache.size() > 2048) cache.clear();
    return cache.emplace(std::move(key), BuildLayout(runs, style)).first->second;
}

TextSize MeasureText(std::span<const TextRun> runs, const TextStyle& style) { return LayoutText(runs, style).size; }

// The colour cannot change the size of a single run, but it is part of the cache key, so drawing
// the same text in another colour makes a second entry.
TextSize MeasureText(std::string_view utf8, const TextStyle& style) {
    TextRun run{std::string(utf8), Color{}};
    return MeasureText(std::span<const TextRun>(&run, 1), style);
}

}  // namespace fb
