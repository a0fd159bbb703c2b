#include "platform/render/TextLayout.h"

#include <SDL_ttf.h>
#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>
#include <unordered_map>

#include "platform/base/Log.h"

namespace fb {
namespace {

constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The fallback chain. A font may be made for one script: its characters go there first,
// though an earlier font has them too (DejaVu's Arabic is plainer than Noto's).
struct ChainFont {
    const char* regular;
    const char* bold;
    const char* package;
    hb_script_t madeFor;
};
constexpr ChainFont kChain[Fonts::kChainLength] = {
    {kRegular, kBold, "fonts-dejavu-core", HB_SCRIPT_INVALID},
    // The collection's first face (index 0) serves every CJK script.
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
     "fonts-noto-cjk", HB_SCRIPT_INVALID},
    {"/usr/share/fonts/truetype/noto/NotoSansArabicUI-Regular.ttf",
     "/usr/share/fonts/truetype/noto/NotoSansArabicUI-Bold.ttf", "fonts-noto-ui-core", HB_SCRIPT_ARABIC},
    {"/usr/share/fonts/truetype/noto/NotoSansDevanagariUI-Regular.ttf",
     "/usr/share/fonts/truetype/noto/NotoSansDevanagariUI-Bold.ttf", "fonts-noto-ui-core", HB_SCRIPT_DEVANAGARI},
};

// The first call's outcome is remembered, so a failed start is logged once and not tried again.
bool EnsureTtf() {
    static bool ok = [] {
        if (TTF_WasInit() || TTF_Init() == 0) return true;
        Log::Line(std::string("text: cannot start the font library: ") + TTF_GetError());
        return false;
    }();
    return ok;
}

hb_script_t ScriptOf(char32_t cp) { return hb_unicode_script(hb_unicode_funcs_get_default(), cp); }

// Scripts the font's plain shaping draws as they should be; every other one is named to
// the shaper. Latin stays plain so that its text looks exactly as it always has.
bool NeedsNoScript(hb_script_t script) {
    return script == HB_SCRIPT_LATIN || script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED ||
           script == HB_SCRIPT_UNKNOWN || script == HB_SCRIPT_INVALID;
}

std::string ScriptTag(hb_script_t script) {
    if (NeedsNoScript(script)) return {};
    char tag[5] = {};
    hb_tag_to_string(hb_script_to_iso15924_tag(script), tag);
    return tag;
}

float MeasurePiece(int pixelSize, bool bold, int font, const TextShaping& shaping, const std::string& text) {
    TTF_Font* ttf = text.empty() ? nullptr : Fonts::Shaped(pixelSize, bold, font, shaping);
    if (!ttf) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(ttf, text.c_str(), &w, &h) != 0) return 0;
    return static_cast<float>(w);
}

// One code point at `i` (moved past it); invalid bytes read as U+FFFD, one byte each.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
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

// The explicit direction marks and controls: they steer the order and show nothing.
bool IsBidiControl(char32_t cp) {
    return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

// Spaces and marks stay in the font of what they follow.
bool KeepsFont(char32_t cp) { return cp == ' ' || (cp >= 0x300 && cp <= 0x36F) || cp == 0x200D || cp == 0xFE0F; }

// One code point of a paragraph with everything the layout decides about it.
struct Cell {
    char32_t cp = 0;
    size_t byte = 0, bytes = 0;  // in the runs' text, all runs one after the other
    Color color;
    int font = 0;
    hb_script_t script = HB_SCRIPT_COMMON;
    FriBidiLevel level = 0;
    bool hidden = false;  // a bidi control
};

// A paragraph (the text between line breaks), in logical order.
struct Paragraph {
    std::vector<Cell> cells;
};

std::vector<Paragraph> SplitParagraphs(std::span<const TextRun> runs) {
    std::vector<Paragraph> out(1);
    size_t base = 0;
    for (const TextRun& run : runs) {
        const std::string& s = run.text;
        for (size_t i = 0; i < s.size();) {
            const size_t start = i;
            const char32_t cp = NextCodePoint(s, i);
            if (cp == '\n') {
                out.emplace_back();
                continue;
            }
            Cell c;
            c.cp = cp;
            c.byte = base + start;
            c.bytes = i - start;
            c.color = run.color;
            c.hidden = IsBidiControl(cp);
            out.back().cells.push_back(c);
        }
        base += s.size();
    }
    return out;
}

bool HasOwnScript(hb_script_t s) { return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN; }

// Embedding levels, fonts and scripts of one paragraph.
void Resolve(Paragraph& p, int pixelSize, bool bold) {
    std::vector<Cell>& cells = p.cells;
    // Levels: a left-to-right paragraph, as the game's own texts are.
    const auto n = static_cast<FriBidiStrIndex>(cells.size());
    std::vector<FriBidiChar> text(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) text[i] = cells[i].cp;
    std::vector<FriBidiCharType> types(cells.size());
    std::vector<FriBidiBracketType> brackets(cells.size());
    std::vector<FriBidiLevel> levels(cells.size(), 0);
    fribidi_get_bidi_types(text.data(), n, types.data());
    fribidi_get_bracket_types(text.data(), n, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_LTR;
    if (n > 0 && fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()) == 0) {
        std::fill(levels.begin(), levels.end(), 0);  // out of memory: logical order
    }
    for (size_t i = 0; i < cells.size(); ++i) cells[i].level = levels[i];

    // Fonts: a space or mark keeps the font of what it follows at its level in the same
    // colour, and so does a sign of no script of its own (Arabic vowel marks, CJK
    // punctuation) that the font has, so that a word stays in one font.
    const Cell* previous = nullptr;
    for (Cell& c : cells) {
        if (c.hidden) continue;
        const bool follows = previous && previous->color == c.color && previous->level == c.level;
        const bool shared = c.cp >= 0x80 && !HasOwnScript(ScriptOf(c.cp));
        if (follows && (KeepsFont(c.cp) || (shared && Fonts::Has(previous->font, c.cp, pixelSize, bold)))) {
            c.font = previous->font;
        } else {
            c.font = Fonts::ChainIndexFor(c.cp, pixelSize, bold);
        }
        previous = &c;
    }

    // Scripts: punctuation, digits, spaces and marks take the script of what they follow
    // at their level, else of what comes next at it; with neither they need none.
    std::vector<bool> own(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        const hb_script_t s = ScriptOf(cells[i].cp);
        own[i] = HasOwnScript(s);
        cells[i].script = own[i] ? s : HB_SCRIPT_INVALID;
    }
    const auto spread = [&](auto begin, auto end) {
        const Cell* from = nullptr;
        for (auto it = begin; it != end; ++it) {
            Cell& c = cells[*it];
            if (own[*it]) {
                from = &c;
            } else if (c.script == HB_SCRIPT_INVALID && from && from->level == c.level) {
                c.script = from->script;
            }
        }
    };
    std::vector<size_t> order(cells.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    spread(order.begin(), order.end());
    spread(order.rbegin(), order.rend());
    for (Cell& c : cells) {
        if (c.script == HB_SCRIPT_INVALID) c.script = HB_SCRIPT_COMMON;
    }
}

// What splits a line into pieces: colour, font, script and level.
bool SamePiece(const Cell& a, const Cell& b) {
    return a.color == b.color && a.font == b.font && a.level == b.level &&
           (a.script == b.script || (NeedsNoScript(a.script) && NeedsNoScript(b.script)));
}

struct Item {
    TextPiece piece;
    FriBidiLevel level = 0;
};

// The cells [from, to) cut into pieces, in logical order, measured. `source` is the runs'
// text, all runs one after the other.
std::vector<Item> Items(const std::string& source, const std::vector<Cell>& cells, size_t from, size_t to, int pixelSize,
                        bool bold) {
    std::vector<Item> items;
    const Cell* head = nullptr;
    for (size_t i = from; i < to; ++i) {
        const Cell& c = cells[i];
        if (c.hidden) continue;
        if (!head || !SamePiece(*head, c)) {
            head = &c;
            Item item;
            item.level = c.level;
            item.piece.color = c.color;
            item.piece.font = c.font;
            item.piece.shaping = {ScriptTag(c.script), (c.level & 1) != 0};
            item.piece.sourceBegin = c.byte;
            items.push_back(std::move(item));
        }
        items.back().piece.sourceEnd = c.byte + c.bytes;
        items.back().piece.text.append(source, c.byte, c.bytes);
    }
    for (Item& item : items) {
        TextPiece& p = item.piece;
        p.width = MeasurePiece(pixelSize, bold, p.font, p.shaping, p.text);
    }
    return items;
}

float Width(const std::vector<Item>& items) {
    float w = 0;
    for (const Item& item : items) w += item.piece.width;
    return w;
}

// Rule L2 of the bidirectional algorithm on whole pieces: from the highest level down to
// the lowest odd one, every run of pieces at that level or above turns around.
void ToVisualOrder(std::vector<Item>& items) {
    if (items.empty()) return;
    FriBidiLevel highest = 0, lowestOdd = 127;
    for (const Item& item : items) {
        highest = std::max(highest, item.level);
        if (item.level & 1) lowestOdd = std::min(lowestOdd, item.level);
    }
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (size_t i = 0; i < items.size();) {
            if (items[i].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < items.size() && items[j].level >= level) ++j;
            std::reverse(items.begin() + static_cast<std::ptrdiff_t>(i), items.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
}

void FinishLine(TextLayout& layout, const std::string& source, const std::vector<Cell>& cells, size_t from, size_t to) {
    while (to > from && (cells[to - 1].cp == ' ' || cells[to - 1].hidden)) --to;
    std::vector<Item> items = Items(source, cells, from, to, layout.pixelSize, layout.bold);
    ToVisualOrder(items);
    TTF_Font* first = Fonts::Get(layout.pixelSize, layout.bold, 0);
    TextLine line;
    float x = 0;
    for (Item& item : items) {
        TextPiece& p = item.piece;
        p.x = x;
        x += p.width;
        if (p.font != 0 && first) {
            if (TTF_Font* own = Fonts::Get(layout.pixelSize, layout.bold, p.font)) {
                p.baselineShift = static_cast<float>(TTF_FontAscent(first) - TTF_FontAscent(own));
            }
        }
        line.pieces.push_back(std::move(p));
    }
    line.width = x;
    layout.lines.push_back(std::move(line));
}

// Words with their trailing spaces are where a line may break.
void BreakParagraph(TextLayout& layout, const std::string& source, const std::vector<Cell>& cells, float wrapWidth) {
    size_t lineStart = 0;
    float lineWidth = 0;
    for (size_t i = 0; i < cells.size();) {
        size_t wordEnd = i;
        while (wordEnd < cells.size() && cells[wordEnd].cp != ' ') ++wordEnd;
        size_t j = wordEnd;
        while (j < cells.size() && cells[j].cp == ' ') ++j;
        if (wrapWidth > 0 && i > lineStart) {
            const float word = Width(Items(source, cells, i, wordEnd, layout.pixelSize, layout.bold));
            if (lineWidth + word > wrapWidth) {
                FinishLine(layout, source, cells, lineStart, i);
                lineStart = i;
                lineWidth = 0;
            }
        }
        if (wrapWidth > 0) lineWidth += Width(Items(source, cells, i, j, layout.pixelSize, layout.bold));
        i = j;
    }
    FinishLine(layout, source, cells, lineStart, cells.size());
}

TextLayout BuildLayout(std::span<const TextRun> runs, const TextStyle& style) {
    TextLayout layout;
    layout.pixelSize = Fonts::PixelSizeFor(style.pixelSize);
    layout.bold = style.bold;
    TTF_Font* font = Fonts::Get(layout.pixelSize, style.bold);
    float lineHeight = font ? static_cast<float>(TTF_FontLineSkip(font)) : style.pixelSize * 1.17f;
    layout.ascent = font ? static_cast<float>(TTF_FontAscent(font)) : style.pixelSize * 0.93f;

    std::string source;
    for (const TextRun& run : runs) source += run.text;
    for (Paragraph& p : SplitParagraphs(runs)) {
        Resolve(p, layout.pixelSize, layout.bold);
        BreakParagraph(layout, source, p.cells, style.wrapWidth);
    }

    float widest = 0;
    for (const TextLine& l : layout.lines) widest = std::max(widest, l.width);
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

// The text of source bytes [from, to) as a piece shows it: without direction controls.
std::string Shown(std::string_view source, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to && i < source.size();) {
        const size_t start = i;
        if (!IsBidiControl(NextCodePoint(source, i))) out.append(source.substr(start, i - start));
    }
    return out;
}

}  // namespace

// Rounds to the nearest whole pixel before clamping, so 0.3 gives 1 and 600 gives 512.
int Fonts::PixelSizeFor(float pixelSize) {
    int px = static_cast<int>(std::lround(pixelSize));
    return Clamp(px, 1, 512);
}

const char* Fonts::RegularPath() { return kRegular; }
const char* Fonts::BoldPath() { return kBold; }

bool Fonts::Has(int chainIndex, char32_t codePoint, int pixelSize, bool bold) {
    TTF_Font* font = Get(pixelSize, bold, chainIndex);
    return font && TTF_GlyphIsProvided32(font, codePoint);
}

int Fonts::ChainIndexFor(char32_t codePoint, int pixelSize, bool bold) {
    if (codePoint < 0x80) return 0;
    const hb_script_t script = ScriptOf(codePoint);
    for (int i = 0; i < kChainLength; ++i) {
        if (kChain[i].madeFor == script && Has(i, codePoint, pixelSize, bold)) return i;
    }
    for (int i = 0; i < kChainLength; ++i) {
        if (Has(i, codePoint, pixelSize, bold)) return i;
    }
    return 0;
}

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
    pixelSize = Clamp(pixelSize, 1, 512);
    chainIndex = Clamp(chainIndex, 0, kChainLength - 1);
    auto key = std::make_tuple(pixelSize, bold, chainIndex);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    const ChainFont& chain = kChain[chainIndex];
    const char* path = bold ? chain.bold : chain.regular;
    TTF_Font* font = TTF_OpenFontIndex(path, pixelSize, 0);
    if (!font && !reported[chainIndex]) {
        reported[chainIndex] = true;
        Log::Line(std::string("text: cannot open ") + path + ": " + TTF_GetError() + " (package " + chain.package + ")");
    }
    fonts[key] = font;
    return font;
}

TTF_Font* Fonts::Shaped(int pixelSize, bool bold, int chainIndex, const TextShaping& shaping) {
    TTF_Font* font = Get(pixelSize, bold, chainIndex);
    if (!font) return nullptr;
    // "Zzzz" (unknown) is the font's plain shaping, as before any script was named.
    TTF_SetFontScriptName(font, shaping.script.size() == 4 ? shaping.script.c_str() : "Zzzz");
    TTF_SetFontDirection(font, shaping.rightToLeft ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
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

float TextCaretX(std::string_view utf8, const TextStyle& style, size_t offset) {
    TextRun run{std::string(utf8), Color{}};
    const TextLayout& layout = LayoutText(std::span<const TextRun>(&run, 1), style);
    offset = std::min(offset, utf8.size());
    const auto plainWidth = [&](size_t from, size_t to) {
        return MeasurePiece(layout.pixelSize, layout.bold, 0, {}, Shown(utf8, from, to));
    };
    if (layout.lines.empty() || layout.lines[0].pieces.empty()) return plainWidth(0, offset);  // blanks only
    const std::vector<TextPiece>& pieces = layout.lines[0].pieces;
    // In a piece: after what comes before it, from the piece's starting edge.
    for (const TextPiece& p : pieces) {
        if (offset < p.sourceBegin || offset >= p.sourceEnd) continue;
        const float w = MeasurePiece(layout.pixelSize, layout.bold, p.font, p.shaping, Shown(utf8, p.sourceBegin, offset));
        return p.shaping.rightToLeft ? p.x + p.width - w : p.x + w;
    }
    // Between pieces, or in the spaces the line ends with: after the piece that ends last
    // before the caret; before them all, at the starting edge of the first.
    const TextPiece* before = nullptr;
    const TextPiece* first = &pieces[0];
    for (const TextPiece& p : pieces) {
        if (p.sourceEnd <= offset && (!before || p.sourceEnd > before->sourceEnd)) before = &p;
        if (p.sourceBegin < first->sourceBegin) first = &p;
    }
    if (!before) return first->shaping.rightToLeft ? first->x + first->width : first->x;
    const float trailing = plainWidth(before->sourceEnd, offset);
    return before->shaping.rightToLeft ? before->x - trailing : before->x + before->width + trailing;
}

std::string IsolateDirection(std::string_view utf8) {
    for (size_t i = 0; i < utf8.size();) {
        const FriBidiCharType type = fribidi_get_bidi_type(NextCodePoint(utf8, i));
        if (type == FRIBIDI_TYPE_RTL || type == FRIBIDI_TYPE_AL) {
            return "\xE2\x81\xA8" + std::string(utf8) + "\xE2\x81\xA9";  // first strong isolate ... pop
        }
    }
    return std::string(utf8);
}

}  // namespace fb
