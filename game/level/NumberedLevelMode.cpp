/*
 * Turns the end of a numbered level into a booked result and the text of the end panel. On
 * completion the stored best is read, the wording chosen from it, the run booked and the panel
 * shown, in that order. A failure goes straight to booking and panel.
 */
#include "game/level/NumberedLevelMode.h"

#include <algorithm>

#include "game/globals/RunBooking.h"
#include "game/level/EndGamePanel.h"
#include "game/level/LevelTexts.h"
#include "game/level/MainManager.h"

namespace game {

using namespace leveltext;

std::string NumberedLevelMode::Greeting() const { return Cat({"Level ", std::to_string(_levelNumber)}); }

void NumberedLevelMode::Portal(MainManager& manager) {
    // A portal in a scene that is no numbered level does nothing.
    if (_levelNumber < 1 || !manager.EndRun()) return;

    // Read before BookLevel below, so the attempt is compared with the record as it stood before
    // this run.
    const int best = RunBooking::LevelBest(_levelNumber);
    // A completion without a launch counts as one jump, as it is booked.
    const int jumps = std::max(1, manager._jumpsCount);
    std::string result;
    if (!RunBooking::HasLevelRecord(_levelNumber)) {
        // No record to compare with or to store into: only the attempt.
        result = Format("Your attempt : {0} jumps", std::to_string(jumps));
    } else if (RunBooking::IsNewLevelBest(best, jumps)) {
        result = Format("<color=yellow>New level best : {0} jumps !!!</color>", std::to_string(jumps));
        manager._levelBest = std::to_string(jumps);
    } else {
        result = Cat({Format("Level best : {0} jumps", std::to_string(best)), NL,
                      Format("Your attempt : {0} jumps", std::to_string(jumps))});
    }
    const std::string heading = _levelNumber < GameGlobals::MAX_LEVEL
                                    ? Cat({"Congratulations!", NL, "Level completed!"})
                                    : Cat({"!!! You are Awesome !!!", NL, "Final Level completed!"});
    EndGamePanel* panel = manager._endGameDialog.get();
    if (!panel) return;
    // Booking and panel get the raw count; the minimum of one serves the comparison and the text.
    // With no launch the text says 1 while 0 is passed on.
    RunBooking::BookLevel(_levelNumber, true, manager._jumpsCount);
    panel->ShowLevelEnd(Cat({heading, NL, NL, result}), _levelNumber, true, manager._jumpsCount);
}

// Unlike Portal, this does not call EndRun, so the caller has to have ended the run first.
void NumberedLevelMode::Failed(MainManager& manager, EndGamePanel& panel) {
    RunBooking::BookLevel(_levelNumber, false, manager._jumpsCount);
    panel.ShowLevelEnd(FailedText("Level Failed..."), _levelNumber, false, manager._jumpsCount);
}

std::string NumberedLevelMode::PlayAgainTarget(const MainManager&) const {
    return Cat({"Level", std::to_string(_levelNumber)});
}

}  // namespace game
