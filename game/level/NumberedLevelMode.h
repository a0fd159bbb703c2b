#pragma once
// A numbered level: greets with its number, shows the level's best beside the jumps,
// ends at the portal with the jumps against that best, and replays itself.
//
// A level scene may carry this component on its level manager's object to set its par
// (`{"type": "NumberedLevelMode", "Par": 3}`); the manager then takes that one as its mode
// instead of adding a fresh one.

#include <vector>

#include "game/level/LevelMode.h"

namespace game {

struct EndFigure;

class NumberedLevelMode : public LevelMode {
public:
    static const fb::TypeInfo& StaticType();

    int Par = 0;  // the jumps a good run takes; below 1: the level has no par

    // The level's number and its best from the records (a number below 1: no level).
    void SetLevel(int levelNumber);

    std::string Greeting() const override;
    void Portal(LevelRun& run) override;
    void Failed(LevelRun& run, EndGamePanel& panel) override;
    std::string PlayAgainTarget() const override;
    std::string LevelBest() const override { return _levelBest; }
    bool ShowsGoalAtStart() const override { return _levelNumber >= 1; }

private:
    std::vector<EndFigure> Figures(int jumps) const;
    int _levelNumber = -100;
    std::string _levelBest = "-";  // the best jump count as shown, "-" for none
};

}  // namespace game
