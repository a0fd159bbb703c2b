#pragma once
// The endless course: greets with the player's checkpoint, ends at the portal with the
// run's distance (measured by the manager in every mode), and "Play Again" (or "Next")
// builds a new course. Its run state is the player record's and the run's distance.

#include <vector>

#include "game/level/LevelMode.h"

namespace game {

struct EndFigure;

class EndlessMode : public LevelMode {
public:
    static const fb::TypeInfo& StaticType();

    std::string Greeting() const override;
    void Portal(LevelRun& run) override;
    void Failed(LevelRun& run, EndGamePanel& panel) override;
    std::string PlayAgainTarget() const override { return "EndlessScene"; }
    std::string LeaveQuestion() const override { return "Leave this run?"; }

private:
    static std::vector<EndFigure> Figures(float totalDistance);
};

}  // namespace game
