/*
 * Gives typed views of leaderboard answers: for the top query and the around-me query of each
 * board, a class turns the answer's lists into sequences of that board's row class. The reading
 * itself is done by the inherited Rows; the classes add only the row type and the list's name on
 * the wire.
 */
#pragma once
// Answers to the game's leaderboard queries. Each list property is read anew every
// time: walking it makes new row objects of the board's row class.

#include "game/scores/LeaderboardEntries.h"
#include "platform/backend/LeaderboardAnswers.h"
#include "platform/backend/RowSequence.h"

namespace fb {

// The row type decides which value column can be read: rows from here have DIST() and no SMASH().
class LeaderboardDataResponse_LDR_END_DIST : public backend::LeaderboardDataAnswer {
public:
    using LeaderboardDataAnswer::LeaderboardDataAnswer;
    backend::RowSequence<LeaderboardEntry_LDR_END_DIST> Data_LDR_END_DIST() const {
        return Rows<LeaderboardEntry_LDR_END_DIST>("data");
    }
    backend::RowSequence<LeaderboardEntry_LDR_END_DIST> First_LDR_END_DIST() const {
        return Rows<LeaderboardEntry_LDR_END_DIST>("first");
    }
    backend::RowSequence<LeaderboardEntry_LDR_END_DIST> Last_LDR_END_DIST() const {
        return Rows<LeaderboardEntry_LDR_END_DIST>("last");
    }
};

class LeaderboardDataResponse_LDR_BAT_SMASH : public backend::LeaderboardDataAnswer {
public:
    using LeaderboardDataAnswer::LeaderboardDataAnswer;
    backend::RowSequence<LeaderboardEntry_LDR_BAT_SMASH> Data_LDR_BAT_SMASH() const {
        return Rows<LeaderboardEntry_LDR_BAT_SMASH>("data");
    }
    backend::RowSequence<LeaderboardEntry_LDR_BAT_SMASH> First_LDR_BAT_SMASH() const {
        return Rows<LeaderboardEntry_LDR_BAT_SMASH>("first");
    }
    backend::RowSequence<LeaderboardEntry_LDR_BAT_SMASH> Last_LDR_BAT_SMASH() const {
        return Rows<LeaderboardEntry_LDR_BAT_SMASH>("last");
    }
};

// Same lists and row class as the distance answer above, but on the around-me base, so the two
// stay separate types.
class AroundMeLeaderboardResponse_LDR_END_DIST : public backend::AroundMeAnswer {
public:
    using AroundMeAnswer::AroundMeAnswer;
    backend::RowSequence<LeaderboardEntry_LDR_END_DIST> Data_LDR_END_DIST() const {
        return Rows<LeaderboardEntry_LDR_END_DIST>("data");
    }
    backend::RowSequence<LeaderboardEntry_LDR_END_DIST> First_LDR_END_DIST() const {
        return Rows<LeaderboardEntry_LDR_END_DIST>("first");
    }
    backend::RowSequence<LeaderboardEntry_LDR_END_DIST> Last_LDR_END_DIST() const {
        return Rows<LeaderboardEntry_LDR_END_DIST>("last");
    }
};

// The list names are plain strings the compiler does not check; a change to one has to be made in
// all four classes.
class AroundMeLeaderboardResponse_LDR_BAT_SMASH : public backend::AroundMeAnswer {
public:
    using AroundMeAnswer::AroundMeAnswer;
    backend::RowSequence<LeaderboardEntry_LDR_BAT_SMASH> Data_LDR_BAT_SMASH() const {
        return Rows<LeaderboardEntry_LDR_BAT_SMASH>("data");
    }
    backend::RowSequence<LeaderboardEntry_LDR_BAT_SMASH> First_LDR_BAT_SMASH() const {
        return Rows<LeaderboardEntry_LDR_BAT_SMASH>("first");
    }
    backend::RowSequence<LeaderboardEntry_LDR_BAT_SMASH> Last_LDR_BAT_SMASH() const {
        return Rows<LeaderboardEntry_LDR_BAT_SMASH>("last");
    }
};

}  // namespace fb
