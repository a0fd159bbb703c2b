/*
 * Splits a label's text into coloured runs. ParseRichText hands rich text to Tokenise, which cuts
 * it into text, opening and closing tokens and marks the tags that pair up. A second pass walks
 * those tokens with a stack of colours and joins neighbours of one colour. Pairing has to finish
 * before that pass, because an opening tag takes effect only if a closing one follows it.
 * VisibleText runs the same parse and drops the colours, so both agree on which tags are hidden.
 */
#include "platform/ui/RichText.h"

#include <cctype>

namespace fb {
namespace {

struct NamedColor {
    const char* name;
    unsigned rgb;
};

// Packed with red in the top byte and blue in the lowest; ParseUiColor unpacks them by shifts and
// gives a named colour full alpha.
constexpr NamedColor kNamedColors[] = {
    {"aqua", 0x00ffff},   {"black", 0x000000},  {"blue", 0x0000ff},      {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},   {"darkblue", 0x0000a0}, {"fuchsia", 0xff00ff}, {"green", 0x008000},
    {"grey", 0x808080},   {"gray", 0x808080},   {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
    {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"navy", 0x000080},     {"olive", 0x808000},
    {"orange", 0xffa500}, {"purple", 0x800080}, {"red", 0xff0000},       {"silver", 0xc0c0c0},
    {"teal", 0x008080},   {"white", 0xffffff},  {"yellow", 0xffff00},
};

// The casts matter: std::tolower is undefined for negative values, which a plain char holding a
// UTF-8 byte can have.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// `raw` is a view into the text being parsed, so tokens must not outlive it. `color` has meaning
// for Open tokens only, and `matched` stays false until the pairing loop at the end of Tokenise.
struct Token {
    enum class Kind { Text, Open, Close } kind = Kind::Text;
    std::string_view raw;
    Color color;
    bool matched = false;
};

// A tag's inside (between '<' and '>') as an open or close token; false for anything else.
bool ReadTag(std::string_view inner, Token& token) {
    if (EqualsNoCase(inner, "/color")) {
        token.kind = Token::Kind::Close;
        return true;
    }
    constexpr std::string_view kOpen = "color=";
    // The <= also turns away a tag with nothing after the equals sign.
    if (inner.size() <= kOpen.size() || !EqualsNoCase(inner.substr(0, kOpen.size()), kOpen)) return false;
    std::string_view value = inner.substr(kOpen.size());
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (!ParseUiColor(value, token.color)) return false;
    token.kind = Token::Kind::Open;
    return true;
}

std::vector<Token> Tokenise(std::string_view text) {
    std::vector<Token> tokens;
    auto addText = [&](std::string_view raw) {
        if (!raw.empty()) tokens.push_back({Token::Kind::Text, raw, {}, false});
    };
    size_t i = 0;
    while (i < text.size()) {
        size_t lt = text.find('<', i);
        if (lt == std::string_view::npos) {
            addText(text.substr(i));
            break;
        }
        addText(text.substr(i, lt - i));
        // A tag may not contain another '<'. In "a < b <color=red>" the '<' at 2 is followed by
        // one at 6 before any '>', so "< b " becomes text and scanning resumes at 6, where the
        // real tag is found.
        size_t gt = text.find('>', lt + 1);
        size_t nextLt = text.find('<', lt + 1);
        if (gt == std::string_view::npos || (nextLt != std::string_view::npos && nextLt < gt)) {
            // Not a tag: the '<' and what follows up to the next '<' (or the end) as typed.
            size_t end = nextLt == std::string_view::npos ? text.size() : nextLt;
            addText(text.substr(lt, end - lt));
            i = end;
            continue;
        }
        Token tag;
        tag.raw = text.substr(lt, gt - lt + 1);
        if (ReadTag(text.substr(lt + 1, gt - lt - 1), tag)) {
            tokens.push_back(tag);
        } else {
            addText(tag.raw);
        }
        i = gt + 1;
    }
    // Pair closing tags with the innermost open one; the rest show as typed.
    std::vector<size_t> open;
    // `open` holds token indices. With two opening tags and one closing tag, the closing tag takes
    // the second; the first stays unmatched and is later shown as text.
    for (size_t t = 0; t < tokens.size(); ++t) {
        if (tokens[t].kind == Token::Kind::Open) {
            open.push_back(t);
        } else if (tokens[t].kind == Token::Kind::Close && !open.empty()) {
            tokens[open.back()].matched = true;
            tokens[t].matched = true;
            open.pop_back();
        }
    }
    return tokens;
}

}  // namespace

// `out` is written only on success, so a caller's colour survives a failed parse.
bool ParseUiColor(std::string_view value, Color& out) {
    if (!value.empty() && value[0] == '#') {
        // '#' plus six digits, or eight with alpha.
        if (value.size() != 7 && value.size() != 9) return false;
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 1; i + 1 < value.size(); i += 2) {
            int hi = Hex(value[i]), lo = Hex(value[i + 1]);
            if (hi < 0 || lo < 0) return false;
            // i runs over 1, 3, 5 and 7, so i / 2 gives channels 0 to 3; "80" becomes 128 / 255,
            // about 0.5. With six digits the alpha keeps its initial 1.
            c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    for (const NamedColor& n : kNamedColors) {
        if (EqualsNoCase(value, n.name)) {
            out = {static_cast<float>((n.rgb >> 16) & 0xff) / 255.0f, static_cast<float>((n.rgb >> 8) & 0xff) / 255.0f,
                   static_cast<float>(n.rgb & 0xff) / 255.0f, 1.0f};
            return true;
        }
    }
    return false;
}

std::vector<TextRun> ParseRichText(std::string_view text, Color base, bool rich) {
    std::vector<TextRun> spans;
    auto append = [&](std::string_view piece, Color color) {
        if (piece.empty()) return;
        // Unmatched tags arrive as separate pieces in the current colour, so they join the text
        // around them here.
        if (!spans.empty() && spans.back().color == color) {
            spans.back().text += piece;
        } else {
            spans.push_back({std::string(piece), color});
        }
    };
    if (!rich) {
        append(text, base);
        return spans;
    }
    std::vector<Color> colors;
    for (const Token& t : Tokenise(text)) {
        if (t.matched && t.kind == Token::Kind::Open) {
            // The alpha is multiplied by the base's, not by the enclosing tag's, so nested tags do
            // not fade each other.
            colors.push_back({t.color.r, t.color.g, t.color.b, t.color.a * base.a});
        } else if (t.matched && t.kind == Token::Kind::Close) {
            // A matched closing tag comes after its matched opening one, so the stack has an entry
            // to pop.
            colors.pop_back();
        } else {
            append(t.raw, colors.empty() ? base : colors.back());
        }
    }
    return spans;
}

std::string VisibleText(std::string_view text, bool rich) {
    std::string out;
    for (const TextRun& s : ParseRichText(text, {}, rich)) out += s.text;
    return out;
}

}  // namespace fb
