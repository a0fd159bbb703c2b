/*
 * Turns a request path and query string into complete HTML leaderboard pages. Answer is the entry
 * point: it picks the board, parses the query and hands on to Home or Board, and it turns
 * exceptions into a Refusal. A page grows by appending to one string, from Open through the body
 * to Close; Finish then wraps it with status, tag and date. Names and typed text pass through
 * AppendText on their way into the markup. The object holds just two references and its page
 * methods are const, so nothing is carried from one request to the next.
 */
#include "server/BoardPages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <map>

#include "platform/base/NameRule.h"
#include "server/GameService.h"

namespace fb::service {

namespace {

constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kSiteName = "Flingball leaderboards";

// Gives -1 for a character that is not a hexadecimal digit; callers test for it before they
// combine digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%41+b" -> "A b"; none for a broken escape.
std::optional<std::string> FormDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must be there: in "%4" at i = 0, 2 >= 2 refuses, while "%41" has size 3
            // and passes.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // The result is one raw byte, so decoded text may hold control characters or broken
            // UTF-8. AppendText deals with those when the text is shown.
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// A whole number of at most 15 digits (ranks and pages never need more).
std::optional<std::int64_t> WholeNumber(std::string_view text) {
    // Fifteen digits stay far below the limit of int64, so the loop needs no overflow check. Signs
    // and spaces fail the digit test, so "-1" and "+1" give none.
    if (text.empty() || text.size() > 15) return std::nullopt;
    std::int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The game's userId: 16 hexadecimal digits.
std::optional<std::int64_t> UserIdOf(std::string_view text) {
    // Sixteen digits of four bits fill the 64-bit value exactly, so the shifts by 16 below lose
    // nothing. Leading zeros must therefore be written out.
    if (text.size() != 16) return std::nullopt;
    std::uint64_t id = 0;
    for (char c : text) {
        const int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        id = id * 16 + static_cast<std::uint64_t>(d);
    }
    // Ids are signed elsewhere: "7fffffffffffffff" is the largest accepted, and "8000000000000000"
    // gives none instead of a negative id.
    if (id > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(id);
}

// 1234567 -> "1,234,567".
std::string Grouped(std::int64_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    // The first group takes what is left over, one to three digits: 7 digits start with 1, 6
    // digits with 3. A minus sign would be counted as a digit, so n must not be negative.
    const std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits, 0, first);
    for (std::size_t i = first; i < digits.size(); i += 3) out.append(",").append(digits, i, 3);
    return out;
}

// The length of the UTF-8 sequence at `s[i]`, or 0 when it is not one.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) return 1;
    // The lead byte gives the length and the top bits of the code point. C0 and C1 could only
    // begin overlong forms, and F5 upwards would pass U+10FFFF, so they fall through to 0. For E2
    // 82 AC, cp goes 0x2, 0x82, 0x20AC, and the length is 3.
    if (b >= 0xC2 && b <= 0xDF) n = 2, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) n = 3, cp = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4) n = 4, cp = b & 0x07;
    else return 0;
    // A sequence cut off by the end of the text is refused here, before the loop could read past
    // it.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong means a character written in more bytes than it needs, such as E0 80 80. Two-byte
    // forms need no test here because the lead byte range already excludes them.
    const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    // C1 controls show nothing either.
    if (cp >= 0x80 && cp <= 0x9F) return 0;
    return n;
}

}  // namespace

// The decoded parameters of one request. After construction `broken` must be checked first:
// parsing stops at the first bad escape, and `values` then holds just the parameters before it.
struct BoardPages::Query {
    std::map<std::string, std::string, std::less<>> values;  // the first of each name
    bool broken = false;

    explicit Query(std::string_view query) {
        std::size_t at = 0;
        while (at < query.size()) {
            std::size_t amp = query.find('&', at);
            if (amp == std::string_view::npos) amp = query.size();
            const std::string_view item = query.substr(at, amp - at);
            at = amp + 1;
            // Empty items, as in "a=1&&b=2" or after a trailing "&", are skipped and do not count
            // as damage.
            if (item.empty()) continue;
            const std::size_t eq = item.find('=');
            // The item is split at "&" and "=" before decoding, so "%26" and "%3D" inside a value
            // remain part of it. Without "=" the whole item is the key and the value is empty.
            auto key = FormDecoded(item.substr(0, eq));
            auto value = FormDecoded(eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1));
            if (!key || !value) {
                broken = true;
                return;
            }
            // emplace leaves an existing key alone, so "page=2&page=3" means page 2.
            values.emplace(std::move(*key), std::move(*value));
        }
    }
    // Null means the parameter was not sent, which differs from an empty value: "player=" is found
    // and then refused as an identity. The pointer lives as long as this Query.
    const std::string* Find(std::string_view key) const {
        const auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    }
};

// Both arguments are kept by reference and must outlive this object.
BoardPages::BoardPages(const ScoreStore& store, const StaticFiles& files) : store_(store), files_(files) {}

// Adds to what is already in `html`, so callers can mix their own markup with foreign text.
// Because quotes become entities too, the result also fits inside a quoted attribute, as SearchBox
// needs.
void BoardPages::AppendText(std::string& html, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        switch (c) {
            // Here `continue` goes on with the for loop, not the switch, so the code below sees
            // just characters without an entity.
            case '&': html += "&amp;"; ++i; continue;
            case '<': html += "&lt;"; ++i; continue;
            case '>': html += "&gt;"; ++i; continue;
            case '"': html += "&quot;"; ++i; continue;
            case '\'': html += "&#39;"; ++i; continue;
            default: break;
        }
        const auto b = static_cast<unsigned char>(c);
        const std::size_t n = Utf8Length(text, i);
        // Utf8Length accepts ASCII control characters as one-byte sequences, so they need their
        // own test. Tabs and line breaks are replaced as well.
        if (n == 0 || b < 0x20 || b == 0x7F) {
            html += "\xEF\xBF\xBD";  // U+FFFD
            // Moves on by a single byte, so a good character after a broken lead byte is kept: E2
            // 41 42 gives U+FFFD and then "AB".
            ++i;
            continue;
        }
        html.append(text.substr(i, n));
        i += n;
    }
}

// `board` must be a valid position in kBoards. With tenths, the last digit is split off by
// division: 12345 gives 1234 and 5, shown as "1234.5", and 5 gives 0 and 5, padded to "00.5".
std::string BoardPages::ScoreText(BoardId board, std::int64_t value) {
    if (!kBoards[board].tenths) return std::to_string(value);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld.%lld", static_cast<long long>(value / 10), static_cast<long long>(value % 10));
    return text;
}

std::optional<WebAnswer> BoardPages::Answer(std::string_view path, std::string_view query) const {
    // Stays empty for the home page, which is also how Refusal and Open learn that no board is
    // current.
    std::optional<BoardId> board;
    if (path != "/") {
        constexpr std::string_view prefix = "/boards/";
        if (!path.starts_with(prefix)) return std::nullopt;
        // The whole rest of the path must equal a page name, so "/boards/" and "/boards/smash/"
        // are not pages.
        board = FindBoardByPage(path.substr(prefix.size()));
        if (!board) return std::nullopt;
    }
    try {
        // Parsing and page building both happen inside the try. A page is a local string until it
        // is returned, so an exception halfway leaves no partial page behind.
        const Query parsed(query);
        if (parsed.broken) {
            return Refusal(400, "Not a page we know", "The address of this page is damaged.", board);
        }
        return board ? Board(*board, parsed) : Home();
    } catch (const StoreUnavailable&) {
        // An unavailable store is a passing state, so this answer is a 503 with a retryAfter; the
        // handler below gives a plain 500 without one.
        WebAnswer a = Refusal(503, "Starting", "The boards are being loaded. Please try again in a moment.", board);
        a.retryAfter = 2;
        return a;
    } catch (const std::exception&) {
        return Refusal(500, "Not now", "The board cannot be shown now. Please try again later.", board);
    }
}

// Writes everything up to and including the opening main tag, which Close ends; the two must be
// used as a pair. `title` is plain text and is escaped here, so callers must not pass entities.
void BoardPages::Open(std::string& html, std::string_view title, std::optional<BoardId> current) const {
    html += "<!DOCTYPE html>\n<html lang=\"en\" dir=\"ltr\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta name=\"color-scheme\" content=\"light dark\">\n<title>";
    AppendText(html, title);
    html += "</title>\n<link rel=\"stylesheet\" href=\"";
    html += files_.Link("/static/board.css");
    html += "\">\n<link rel=\"icon\" type=\"image/png\" href=\"";
    html += files_.Link("/static/icon.png");
    html += "\">\n</head>\n<body>\n<a class=\"skip\" href=\"#main\">Skip to the board</a>\n"
            "<header class=\"site\"><div class=\"site-inner\">\n<p class=\"brand\"><a href=\"/\">";
    html += kSiteName;
    html += "</a></p>\n<nav class=\"boards\" aria-label=\"Boards\"><ul>";
    for (BoardId b = 0; b < kBoards.size(); ++b) {
        html += "<li><a href=\"/boards/";
        html += kBoards[b].page;
        // An empty `current` equals no board, so the home page marks none of the links.
        html += current == b ? "\" aria-current=\"page\">" : "\">";
        // Board titles go in unescaped here but through AppendText in the page title, so the ones
        // in kBoards must stay free of markup characters.
        html += kBoards[b].title;
        html += "</a></li>";
    }
    html += "</ul></nav>\n</div></header>\n<main id=\"main\">\n";
}

void BoardPages::Close(std::string& html) const {
    html += "</main>\n<footer class=\"foot\"><p>Scores as the game shows them. A tie goes to whoever reached "
            "the score first.</p></footer>\n</body>\n</html>\n";
}

void BoardPages::Updated(std::string& html, std::int64_t changedAtMs, std::int64_t players) const {
    // Whole seconds are enough for both texts; the division drops the milliseconds.
    const std::time_t seconds = static_cast<std::time_t>(changedAtMs / 1000);
    std::tm utc{};
    // gmtime_r fills the local `utc`, unlike gmtime with its shared buffer, so requests on several
    // threads do not disturb each other.
    gmtime_r(&seconds, &utc);
    char machine[32], shown[48];
    // The same moment is written twice: once in the machine form the datetime attribute requires,
    // once for the reader.
    std::strftime(machine, sizeof machine, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::strftime(shown, sizeof shown, "%Y-%m-%d %H:%M:%S UTC", &utc);
    html += "<p class=\"meta\">";
    html += Grouped(players);
    html += players == 1 ? " player" : " players";
    html += " &middot; updated <time datetime=\"";
    html += machine;
    html += "\">";
    html += shown;
    html += "</time></p>\n";
}

// Sends a plain GET back to the board's own page, where Board reads it as the "name" parameter.
// The typed text is put back into the field.
void BoardPages::SearchBox(std::string& html, BoardId board, std::string_view typed) const {
    html += "<form class=\"search\" role=\"search\" action=\"/boards/";
    html += kBoards[board].page;
    html += "\" method=\"get\">\n<label for=\"name\">Find a player</label>\n"
            "<input id=\"name\" name=\"name\" type=\"search\" maxlength=\"";
    // Browsers count maxlength in UTF-16 units and other clients ignore it, so Board checks the
    // length in bytes itself.
    html += std::to_string(kLongestQuery);
    html += "\" autocomplete=\"off\" spellcheck=\"false\" required value=\"";
    AppendText(html, typed);
    html += "\">\n<button type=\"submit\">Find</button>\n</form>\n";
}

// `captionHtml` is inserted as markup, so a caller that puts a name in it must have escaped the
// name already. `marked` is a player id; when it is empty no row is highlighted.
void BoardPages::Table(std::string& html, BoardId board, const std::vector<BoardRow>& rows, std::string_view captionHtml,
                       std::optional<std::int64_t> marked) const {
    html += "<table>\n<caption>";
    html += captionHtml;
    html += "</caption>\n<thead><tr><th scope=\"col\" class=\"rank\">Rank</th>"
            "<th scope=\"col\" class=\"flag\"><span class=\"sr\">Country</span></th>"
            "<th scope=\"col\" class=\"name\">Player</th><th scope=\"col\" class=\"score\">";
    html += kBoards[board].scoreHeading;
    html += "</th></tr></thead>\n<tbody>\n";
    for (const BoardRow& row : rows) {
        const bool found = marked && *marked == row.playerId;
        // The id "found" is the target of the "#found" links that Board writes for namesakes. It
        // stays unique as long as a player has one row in `rows`.
        html += found ? "<tr class=\"found\" id=\"found\" aria-current=\"true\">" : "<tr>";
        html += "<td class=\"rank\">";
        html += std::to_string(row.rank);
        html += "</td><td class=\"flag\"><img src=\"";
        html += files_.FlagLink(row.country);
        html += "\" alt=\"";
        // Stored countries are two letters; anything else reads as none.
        const bool country = row.country && row.country->size() == 2 && std::isalpha(static_cast<unsigned char>((*row.country)[0])) &&
                             std::isalpha(static_cast<unsigned char>((*row.country)[1]));
        // The alternative text is the country code itself, and "no country" otherwise, so the
        // image has a text in both cases.
        html += country ? *row.country : std::string("no country");
        html += "\" width=\"16\" height=\"11\"></td><td class=\"name\"><bdi>";
        AppendText(html, row.userName);
        html += "</bdi>";
        if (found) html += "<span class=\"sr\"> (the player you looked for)</span>";
        html += "</td><td class=\"score\">";
        html += ScoreText(board, row.value);
        html += "</td></tr>\n";
    }
    html += "</tbody>\n</table>\n";
}

// Takes the finished page by value and moves it into the answer. `changedAtMs` matters just for
// status 200, so other answers may pass 0.
WebAnswer BoardPages::Finish(std::string html, std::int64_t changedAtMs, RequestKind kind, int status) const {
    WebAnswer a;
    a.status = status;
    a.kind = kind;
    a.contentType = kHtml;
    // The tag is worked out from the whole page, so equal pages get equal tags. This has to come
    // before the move below, which takes the text away.
    a.etag = EntityTagOf(html);
    if (status == 200) a.lastModified = HttpDate(changedAtMs);
    a.body = std::move(html);
    return a;
}

// Builds an error page with the usual header and navigation. `title` and `message` are plain text
// and are escaped here. The link leads to the board in question, or to the home page when there is
// none.
WebAnswer BoardPages::Refusal(int status, std::string_view title, std::string_view message,
                              std::optional<BoardId> board) const {
    std::string html;
    Open(html, std::string(title) + " · " + std::string(kSiteName), board);
    html += "<h1>";
    AppendText(html, title);
    html += "</h1>\n<p>";
    AppendText(html, message);
    html += "</p>\n<p><a href=\"";
    html += board ? "/boards/" + std::string(kBoards[*board].page) : std::string("/");
    html += "\">To the top of the board</a></p>\n";
    Close(html);
    WebAnswer a = Finish(std::move(html), 0, RequestKind::Page, status);
    // The tag is dropped and storing forbidden, so that a refusal, which may be over a moment
    // later, is not kept and shown again.
    a.etag.clear();
    a.cacheControl = "no-store";
    return a;
}

WebAnswer BoardPages::Home() const {
    std::string html;
    html.reserve(16 * 1024);
    Open(html, kSiteName, std::nullopt);
    html += "<h1>";
    html += kSiteName;
    html += "</h1>\n";
    std::int64_t changed = 0;
    // The page is as new as its most recently changed board. The time is read before the rows, so
    // a change in between makes the date too early rather than too late.
    for (BoardId b = 0; b < kBoards.size(); ++b) changed = std::max(changed, store_.ChangedAtMs(b));
    for (BoardId b = 0; b < kBoards.size(); ++b) {
        // Ties the section to its heading through aria-labelledby; it is unique because the page
        // names in kBoards differ.
        const std::string id = "board-" + std::string(kBoards[b].page);
        html += "<section aria-labelledby=\"" + id + "\">\n<h2 id=\"" + id + "\"><a href=\"/boards/";
        html += kBoards[b].page;
        html += "\">";
        html += kBoards[b].title;
        html += "</a></h2>\n";
        const std::int64_t size = store_.BoardSize(b);
        Updated(html, store_.ChangedAtMs(b), size);
        const std::vector<BoardRow> rows = store_.Slice(b, 0, kHomeRows);
        if (rows.empty()) {
            html += "<p>No one is on this board yet.</p>\n";
        } else {
            // The caption counts the rows that came back, so a board with 7 players says "The top
            // 7".
            Table(html, b, rows, "The top " + std::to_string(rows.size()), std::nullopt);
        }
        html += "<p class=\"more\"><a href=\"/boards/";
        html += kBoards[b].page;
        html += "\">The whole board and a search by name</a></p>\n</section>\n";
    }
    Close(html);
    return Finish(std::move(html), changed, RequestKind::Page);
}

// Chooses rows in one of three ways, in this order: around `player`, around the best placed player
// called `name`, or a numbered page. `marked` is set in the first two cases and steers everything
// after it: the title, caption, highlighted row and links. Refusals return before any HTML is
// built.
WebAnswer BoardPages::Board(BoardId board, const Query& query) const {
    const BoardDefinition& def = kBoards[board];
    const std::string boardPath = "/boards/" + std::string(def.page);
    const std::int64_t size = store_.BoardSize(board);
    const std::int64_t changed = store_.ChangedAtMs(board);
    // Division rounded up, with at least one page: 0 players give 1, 50 give 1 and 51 give 2. An
    // empty board thus still has a page 1.
    const std::int64_t lastPage = std::max<std::int64_t>(1, (size + kPageRows - 1) / kPageRows);

    const std::string* typed = query.Find("name");
    const std::string* player = query.Find("player");
    std::optional<std::int64_t> marked;
    std::vector<BoardRow> rows;
    std::vector<BoardRow> namesakes;
    std::string note;  // HTML
    std::int64_t page = 1;
    // An empty "name" counts as no search, so submitting nothing shows the ordinary page. A search
    // without a match still counts as one.
    const bool search = (typed && !typed->empty()) || player;

    if (player) {
        const auto id = UserIdOf(*player);
        if (!id) return Refusal(400, "No such player", "That is not a player's identity.", board);
        rows = store_.Around(board, *id, kAround);
        if (rows.empty()) return Refusal(404, "No such player", "That player is not on this board.", board);
        marked = *id;
    } else if (typed && !typed->empty()) {
        // Counts bytes after decoding, so "%41" is one.
        if (typed->size() > kLongestQuery) {
            return Refusal(400, "Too long", "A name is at most 20 characters.", board);
        }
        const std::string form = NameRule::SearchForm(*typed);
        // Asks for one more than the 10 that the note distinguishes, so that 11 results mean "more
        // than 10" without counting them all. A name whose search form is empty is not looked up.
        namesakes = form.empty() ? std::vector<BoardRow>{} : store_.FindByName(board, form, 11);
        if (namesakes.empty()) {
            // `marked` stays empty here, so the code below still fills `rows` with an ordinary
            // page, shown under this note.
            note = "<p class=\"note\" role=\"status\">No player named <bdi>";
            AppendText(note, *typed);
            note += "</bdi> is on this board.</p>\n";
        } else {
            // The note calls this player the best placed, which relies on FindByName returning the
            // better ranks first.
            marked = namesakes.front().playerId;
            rows = store_.Around(board, *marked, kAround);
            if (namesakes.size() > 1) {
                note = "<div class=\"note\" role=\"status\"><p>";
                note += namesakes.size() > 10 ? "More than 10" : std::to_string(namesakes.size());
                note += " players are named <bdi>";
                AppendText(note, *typed);
                note += "</bdi>; here is the best placed. The others:</p>\n<ul>";
                // Starts at 1 because the first namesake is the one shown. At most ten links
                // follow.
                for (std::size_t i = 1; i < namesakes.size() && i <= 10; ++i) {
                    // The id is written in the form that UserIdOf reads back when the link is
                    // followed.
                    note += "<li><a href=\"" + boardPath + "?player=" + GameService::FormatUserId(namesakes[i].playerId) +
                            "#found\">Rank " + std::to_string(namesakes[i].rank) + "</a></li>";
                }
                note += "</ul></div>\n";
            }
        }
    }
    // Once a player is marked, "page" is not looked at. This block serves plain pages and searches
    // that found nobody.
    if (!marked) {
        if (const std::string* p = query.Find("page")) {
            const auto n = WholeNumber(*p);
            if (!n || *n < 1) return Refusal(400, "No such page", "Pages are numbered from 1.", board);
            // Checked before the offset is computed, so a huge number gets a 404 rather than an
            // empty page.
            if (*n > lastPage) {
                return Refusal(404, "No such page", "This board has " + std::to_string(lastPage) +
                                                        (lastPage == 1 ? " page." : " pages."), board);
            }
            page = *n;
        }
        // Slice counts from 0 and pages from 1: page 3 starts at offset 100.
        rows = store_.Slice(board, (page - 1) * kPageRows, kPageRows);
    }

    std::string html;
    html.reserve(24 * 1024);
    std::string title(def.title);
    if (marked) title += ", around one player";
    else if (page > 1) title += ", page " + std::to_string(page);
    Open(html, title + " · " + std::string(kSiteName), board);
    html += "<h1>";
    html += def.title;
    html += "</h1>\n";
    Updated(html, changed, size);
    SearchBox(html, board, typed ? std::string_view(*typed) : std::string_view());
    // Already HTML: the typed name was escaped when the note was put together.
    html += note;

    if (rows.empty()) {
        html += "<p>No one is on this board yet.</p>\n";
    } else {
        std::string caption;
        if (marked) {
            const auto me = std::find_if(rows.begin(), rows.end(), [&](const BoardRow& r) { return r.playerId == *marked; });
            caption = "Around <bdi>";
            AppendText(caption, me->userName);
            caption += "</bdi>, rank " + std::to_string(me->rank) + " of " + Grouped(size);
        } else {
            // The ranks come from the rows themselves, so a short last page states its true end,
            // such as "Ranks 101 to 120 of 120".
            caption = "Ranks " + Grouped(rows.front().rank) + " to " + Grouped(rows.back().rank) + " of " + Grouped(size);
        }
        Table(html, board, rows, caption, marked);
    }

    html += "<nav class=\"pages\" aria-label=\"Pages\">";
    if (marked) {
        const auto me = std::find_if(rows.begin(), rows.end(), [&](const BoardRow& r) { return r.playerId == *marked; });
        // The ordinary page that holds this rank: 50 gives 49 / 50 + 1 = 1, and 51 gives 2.
        const std::int64_t hisPage = (me->rank - 1) / kPageRows + 1;
        html += "<a href=\"" + boardPath + "\">Top of the board</a>";
        // Page 1 is linked without a parameter, so the top of the board has one address throughout
        // these links.
        html += "<a href=\"" + boardPath + (hisPage > 1 ? "?page=" + std::to_string(hisPage) : std::string()) +
                "\">Page " + std::to_string(hisPage) + " of the board</a>";
    } else {
        if (page > 1) {
            // From page 3 this leads to "?page=2", from page 2 to the bare address. The 50 in the
            // text is written out and must follow kPageRows.
            html += "<a rel=\"prev\" href=\"" + boardPath + (page > 2 ? "?page=" + std::to_string(page - 1) : std::string()) +
                    "\">&larr; Previous 50</a>";
        } else {
            // An empty element stands in for the missing link, so the navigation keeps three parts
            // on the first and last page too.
            html += "<span></span>";
        }
        html += "<span>Page " + Grouped(page) + " of " + Grouped(lastPage) + "</span>";
        if (page < lastPage) {
            html += "<a rel=\"next\" href=\"" + boardPath + "?page=" + std::to_string(page + 1) + "\">Next 50 &rarr;</a>";
        } else {
            html += "<span></span>";
        }
    }
    html += "</nav>\n";
    Close(html);
    return Finish(std::move(html), changed, search ? RequestKind::Search : RequestKind::Page);
}

}  // namespace fb::service
