#pragma once
// The boards as web pages, answered from the same store reads as the game's queries
// (Slice for a page, Around for a player's neighbourhood), so a page and the game show
// the same ranks in either mode:
//   /                      the top of both boards
//   /boards/distance       50 rows a page (?page=N), with next and previous
//   /boards/smash          the same for the other board
//   ?name=TEXT             the neighbourhood of the best placed player of that name
//                          (case and spaces at either end aside), marked; namesakes listed
//   ?player=ID             the neighbourhood of one player (the game's userId)
// Names are text only: escaped, each in its own <bdi>, so that no name can add markup or
// turn the row around it. The pages need no script and link only to the server's own
// stylesheet and images (StaticFiles); their tags change only when what they show does.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/ScoreStore.h"
#include "server/StaticFiles.h"
#include "server/WebAnswer.h"

namespace fb::service {

class BoardPages {
public:
    static constexpr std::int64_t kPageRows = 50;
    static constexpr std::int64_t kHomeRows = 10;
    static constexpr std::int64_t kAround = 10;  // rows above and below a player looked for
    static constexpr std::size_t kLongestQuery = 100;  // bytes of a name looked for

    BoardPages(const ScoreStore& store, const StaticFiles& files);

    // The page at `path` for `query` (the part after "?", as sent); none when the path is
    // not a page.
    std::optional<WebAnswer> Answer(std::string_view path, std::string_view query) const;

    // Text as HTML shows it literally: markup characters as entities, bytes that are not
    // UTF-8 and control characters as U+FFFD.
    static void AppendText(std::string& html, std::string_view text);
    // A score as the game writes it: tenths with at least two whole digits (45.7, 00.5)
    // on the distance board, whole numbers on the other.
    static std::string ScoreText(BoardId board, std::int64_t value);

private:
    struct Query;
    WebAnswer Home() const;
    WebAnswer Board(BoardId board, const Query& query) const;
    WebAnswer Refusal(int status, std::string_view title, std::string_view message, std::optional<BoardId> board) const;
    void Open(std::string& html, std::string_view title, std::optional<BoardId> current) const;
    void Close(std::string& html) const;
    void Table(std::string& html, BoardId board, const std::vector<BoardRow>& rows, std::string_view captionHtml,
               std::optional<std::int64_t> marked) const;
    void Updated(std::string& html, std::int64_t changedAtMs, std::int64_t players) const;
    void SearchBox(std::string& html, BoardId board, std::string_view typed) const;
    WebAnswer Finish(std::string html, std::int64_t changedAtMs, RequestKind kind, int status = 200) const;

    const ScoreStore& store_;
    const StaticFiles& files_;
};

}  // namespace fb::service
