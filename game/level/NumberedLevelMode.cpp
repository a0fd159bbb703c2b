/*
 * Settles the end of a numbered level, won or lost. A win at the portal closes the run first, then
 * weighs the jumps against the stored best, words the result, books the run and hands figures and
 * text to the end panel. A failure arrives with its panel and only books and shows. The stored
 * best has to be read before the booking, because the comparison needs the record as it stood
 * before this run.
 */
#include "game/level/NumberedLevelMode.h"

#include <algorithm>

#include "game/globals/LevelStars.h"
#include "game/globals/RunBooking.h"
#include "game/level/EndGamePanel.h"
#include "game/level/LevelTexts.h"

namespace game {

using namespace leveltext;

const fb::TypeInfo& NumberedLevelMode::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<NumberedLevelMode>("NumberedLevelMode")
                                         .Field("Par", &NumberedLevelMode::Par)
                                         .Private("_levelNumber", &NumberedLevelMode::_levelNumber)
                                         .Private("_levelBest", &NumberedLevelMode::_levelBest);
    return type;
}

// A number below 1 leaves the shown best as it was, "-" on a fresh component. For a real level, a
// stored best below 1 means no completion yet: 0 gives "-", 4 gives "4".
void NumberedLevelMode::SetLevel(int levelNumber) {
    _levelNumber = levelNumber;
    if (levelNumber > 0) {
        const int best = RunBooking::LevelBest(levelNumber);
        _levelBest = best < 1 ? "-" : std::to_string(best);
    }
}

std::string NumberedLevelMode::Greeting() const { return Cat({"Level ", std::to_string(_levelNumber)}); }

// The level check comes before EndRun, so a portal in an unnumbered scene leaves the run open.
// When EndRun returns false the run had already ended, and nothing is worded or booked a second
// time.
void NumberedLevelMode::Portal(LevelRun& run) {
    // A portal in a scene that is no numbered level does nothing.
    if (_levelNumber < 1 || !run.EndRun()) return;

    // Kept as a copy of the old record, since both the wording and the new-best flag below compare
    // against it.
    const int best = RunBooking::LevelBest(_levelNumber);
    const int jumpsCount = run.JumpsCount();
    // A completion without a launch counts as one jump, as it is booked.
    const int jumps = std::max(1, jumpsCount);
    std::string result;
    if (!RunBooking::HasLevelRecord(_levelNumber)) {
        // No record to compare with or to store into: only the attempt.
        result = Format("Your attempt : {0} jumps", std::to_string(jumps));
    } else if (RunBooking::IsNewLevelBest(best, jumps)) {
        result = Format("<color=yellow>New level best : {0} jumps !!!</color>", std::to_string(jumps));
        // Keeps the label's text in step with the new record, as SetLevel reads the records only
        // when it is called.
        _levelBest = std::to_string(jumps);
    } else {
        result = Cat({Format("Level best : {0} jumps", std::to_string(best)), NL,
                      Format("Your attempt : {0} jumps", std::to_string(jumps))});
    }
    // The last level, MAX_LEVEL, gets its own heading.
    const std::string heading = _levelNumber < GameGlobals::MAX_LEVEL
                                    ? Cat({"Congratulations!", NL, "Level completed!"})
                                    : Cat({"!!! You are Awesome !!!", NL, "Final Level completed!"});
    EndGamePanel* panel = run.EndPanel();
    if (!panel) return;
    // Decided before BookLevel for the same reason as the best above: once the run is booked, the
    // record may already hold these jumps.
    const bool newBest = RunBooking::HasLevelRecord(_levelNumber) && RunBooking::IsNewLevelBest(best, jumps);
    // Gets the raw count, while the texts and stars use the count raised to at least 1.
    RunBooking::BookLevel(_levelNumber, true, jumpsCount, Par);
    // Figures reads the best again, so after the booking its row shows what the records hold now,
    // not the old value.
    std::vector<EndFigure> figures = Figures(jumps);
    // Index 1 is the "Best" row, so this relies on the order in which Figures lists its rows.
    figures[1].flourish = newBest;
    // The stars this run earned, which the level keeps if they are its most.
    figures.push_back({"Stars", StarsText(LevelStars::ForJumps(jumps, Par), LevelStars::MAX_STARS), newBest});
    panel->SetFigures(std::move(figures));
    panel->ShowLevelEnd(Cat({heading, NL, NL, result}), _levelNumber, true, jumpsCount);
}

// Has no check of its own that the run is over; the caller must have ended it. Unlike at the
// portal, the count is not raised to 1, so a run lost before the first jump shows 0 jumps.
void NumberedLevelMode::Failed(LevelRun& run, EndGamePanel& panel) {
    RunBooking::BookLevel(_levelNumber, false, run.JumpsCount(), Par);
    panel.SetFigures(Figures(run.JumpsCount()));
    panel.ShowLevelEnd(FailedText("Level Failed..."), _levelNumber, false, run.JumpsCount());
}

// The order of the rows matters to Portal, which marks the second one. Best and par below 1 both
// show as "-".
std::vector<EndFigure> NumberedLevelMode::Figures(int jumps) const {
    const int best = RunBooking::LevelBest(_levelNumber);
    return {{"Jumps", std::to_string(jumps)},
            {"Best", best < 1 ? "-" : std::to_string(best)},
            {"Par", Par < 1 ? "-" : std::to_string(Par)}};
}

std::string NumberedLevelMode::PlayAgainTarget() const { return Cat({"Level", std::to_string(_levelNumber)}); }

}  // namespace game
