#include "platform/render/TextLayout.h"

#include <SDL_ttf.h>

#include <cstdio>
#include <map>
#include <unordered_map>

#include "platform/base/Log.h"

namespace fb {
namespace {

constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

bool EnsureTtf() {
    static bool ok = [] {
        if (TTF_WasInit() || TTF_Init() == 0) return true;
        Log::Line(std::string("text: cannot start the font library: ") + TTF_GetError());
        return false;
    }();
    return ok;
}

float MeasureWidth(TTF_Font* font, const std::string& text) {
    if (!font || text.empty()) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
    return static_cast<float>(w);
}

// A word with its trailing spaces, in one colour; or a hard line break.
struct Atom {
    std::string text;
    Color color;
    bool lineBreak = false;
};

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

void FinishLine(TextLayout& layout, std::vector<Atom>& lineAtoms, TTF_Font* font) {
    TextLine line;
    for (size_t k = 0; k < lineAtoms.size(); ++k) {
        Atom& a = lineAtoms[k];
        if (!line.pieces.empty() && line.pieces.back().color == a.color) {
            line.pieces.back().text += a.text;
        } else {
            line.pieces.push_back({a.text, a.color, 0, 0});
        }
    }
    if (!line.pieces.empty()) line.pieces.back().text = RTrimSpaces(line.pieces.back().text);
    float x = 0;
    for (TextPiece& p : line.pieces) {
        p.x = x;
        p.width = MeasureWidth(font, p.text);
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
    float lineHeight = font ? static_cast<float>(TTF_FontLineSkip(font)) : style.pixelSize * 1.17f;
    layout.ascent = font ? static_cast<float>(TTF_FontAscent(font)) : style.pixelSize * 0.93f;

    std::vector<Atom> atoms = SplitAtoms(runs);
    std::vector<Atom> lineAtoms;
    float lineWidth = 0;
    for (Atom& a : atoms) {
        if (a.lineBreak) {
            FinishLine(layout, lineAtoms, font);
            lineWidth = 0;
            continue;
        }
        float w = MeasureWidth(font, a.text);
        if (style.wrapWidth > 0 && !lineAtoms.empty() &&
            lineWidth + MeasureWidth(font, RTrimSpaces(a.text)) > style.wrapWidth) {
            FinishLine(layout, lineAtoms, font);
            lineWidth = 0;
        }
        lineWidth += w;
        lineAtoms.push_back(std::move(a));
    }
    FinishLine(layout, lineAtoms, font);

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

int Fonts::PixelSizeFor(float pixelSize) {
    int px = static_cast<int>(std::lround(pixelSize));
    return Clamp(px, 1, 512);
}

const char* Fonts::RegularPath() { return kRegular; }
const char* Fonts::BoldPath() { return kBold; }

TTF_Font* Fonts::Get(int pixelSize, bool bold) {
    // Open for the whole run; closed at exit so that leak checks stay quiet.
    struct OpenFonts {
        std::map<std::pair<int, bool>, TTF_Font*> byKey;
        ~OpenFonts() {
            for (auto& entry : byKey) {
                if (entry.second) TTF_CloseFont(entry.second);
            }
        }
    };
    static OpenFonts open;
    auto& fonts = open.byKey;
    static bool reported = false;
    if (!EnsureTtf()) return nullptr;
    pixelSize = Clamp(pixelSize, 1, 512);
    auto key = std::make_pair(pixelSize, bold);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(bold ? kBold : kRegular, pixelSize);
    if (!font && !reported) {
        reported = true;
        Log::Line(std::string("text: cannot open ") + (bold ? kBold : kRegular) + ": " + TTF_GetError() +
                  " (package fonts-dejavu-core)");
    }
    fonts[key] = font;
    return font;
}

const TextLayout& LayoutText(std::span<const TextRun> runs, const TextStyle& style) {
    // Labels are laid out again every frame; most of them do not change.
    static std::unordered_map<std::string, TextLayout> cache;
    std::string key = CacheKey(runs, style);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    if (cache.size() > 2048) cache.clear();
    return cache.emplace(std::move(key), BuildLayout(runs, style)).first->second;
}

TextSize MeasureText(std::span<const TextRun> runs, const TextStyle& style) { return LayoutText(runs, style).size; }

TextSize MeasureText(std::string_view utf8, const TextStyle& style) {
    TextRun run{std::string(utf8), Color{}};
    return MeasureText(std::span<const TextRun>(&run, 1), style);
}

}  // namespace fb
