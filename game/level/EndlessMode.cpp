/*
 * Turns the two ends of an endless run, the portal and the last lost life, into figures, a booking
 * and a panel. Both paths build the figures before they book, because the booking changes the
 * values the figures are read from.
 */
#include "game/level/EndlessMode.h"

#include "game/globals/RunBooking.h"
#include "game/level/EndGamePanel.h"
#include "game/level/LevelTexts.h"
#include "game/scores/SocialManagerFlags.h"

namespace game {

using namespace leveltext;

const fb::TypeInfo& EndlessMode::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<EndlessMode>("EndlessMode");
    return type;
}

std::string EndlessMode::Greeting() const {
    return Cat({"Checkpoint ", std::to_string(GameGlobals::PlayerData.Checkpoint)});
}

void EndlessMode::Portal(LevelRun& run) {
    // A second portal contact stops here, so one run is not booked twice.
    if (!run.EndRun()) return;
    // The record's values before this run is added.
    const PlayerInfo& player = GameGlobals::PlayerData;
    // The sums anticipate the booking: a record at checkpoint 4 announces 5, and a total of 100
    // with a run of 12.5 reads 112.5.
    const std::string message =
        Cat({"Congratulations!", NL, "You've reached checkpoint ", std::to_string(player.Checkpoint + 1), NL, NL,
             "Distance jumped : ", Fixed(GameGlobals::DistanceTemp, 1), NL, "Total Distance : ",
             Fixed(player.Distance + GameGlobals::DistanceTemp, 1)});
    EndGamePanel* panel = run.EndPanel();
    if (!panel) return;
    panel->SetFigures(Figures(player.Distance + GameGlobals::DistanceTemp));
    if (RunBooking::BookEndless(true)) SocialManagerFlags::Synchronise_DistanceScore = true;
    panel->ShowEndlessEnd(message, true);
}

void EndlessMode::Failed(LevelRun&, EndGamePanel& panel) {
    // The total is the record's distance as it stands; a failed run's own distance is shown beside
    // it but not added.
    panel.SetFigures(Figures(GameGlobals::PlayerData.Distance));
    RunBooking::BookEndless(false);
    panel.ShowEndlessEnd(FailedText("Failed..."), false);
}

// The distance of this run (the booking sets it back to 0) and the total after it.
std::vector<EndFigure> EndlessMode::Figures(float totalDistance) {
    return {{"Distance", Fixed(GameGlobals::DistanceTemp, 1)}, {"Total", Fixed(totalDistance, 1)}};
}

}  // namespace game
