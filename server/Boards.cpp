/*
 * Finds a board's position in kBoards by its leaderboard code, event key or page name, comparing
 * exactly and with regard to case; an unknown text gives none, which callers must check before
 * indexing.
 */
#include "server/Boards.h"

namespace fb::service {

std::optional<BoardId> FindBoardByLeaderboard(std::string_view code) {
    for (BoardId i = 0; i < kBoards.size(); ++i) {
        if (kBoards[i].leaderboard == code) return i;
    }
    return std::nullopt;
}

std::optional<BoardId> FindBoardByEvent(std::string_view eventKey) {
    for (BoardId i = 0; i < kBoards.size(); ++i) {
        if (kBoards[i].event == eventKey) return i;
    }
    return std::nullopt;
}

std::optional<BoardId> FindBoardByPage(std::string_view page) {
    for (BoardId i = 0; i < kBoards.size(); ++i) {
        if (kBoards[i].page == page) return i;
    }
    return std::nullopt;
}

}  // namespace fb::service
