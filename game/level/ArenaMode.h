#pragma once
// The Dir Odedo arena: greets, zooms out and makes the ball a spike ball for good,
// counts kills, runs the clock and ends the run when it is out. A scene without the
// object "BatSmashManager" gets none of the arena's set-up and no clock; a difficulty
// outside the table keeps no best of its own. "Play Again" opens the difficulty's
// scene, or the current one when there is none.

#include "game/level/LevelMode.h"

namespace game {

struct ArenaDifficultyRow;

class ArenaMode : public LevelMode {
public:
    std::string Greeting() const override { return "Welcome to Dir Odedo!"; }
    bool SellsPowerUps() const override { return false; }
    void Start(MainManager& manager) override;
    void Step(MainManager& manager) override;
    void MonsterKilled() override;
    void TimeUp(MainManager& manager) override;
    void Failed(MainManager& manager, EndGamePanel& panel) override;
    std::string PlayAgainTarget(const MainManager& manager) const override;

private:
    const ArenaDifficultyRow* _difficulty = nullptr;
};

}  // namespace game
