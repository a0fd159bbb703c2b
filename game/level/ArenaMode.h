#pragma once
// The Dir Odedo arena: greets, zooms out and makes the ball a spike ball for good,
// counts kills, runs the clock and ends the run when it is out. A scene without the
// object "BatSmashManager" gets none of the arena's set-up and no clock; a difficulty
// outside the table keeps no best of its own. "Play Again" opens the difficulty's
// scene, or the current one when there is none.

#include <vector>

#include "game/level/LevelMode.h"

namespace game {

struct EndFigure;

class BatSmashManager;
struct ArenaDifficultyRow;

class ArenaMode : public LevelMode {
public:
    static const fb::TypeInfo& StaticType();

    // The level manager's tuning: the zoom at the start, the seconds a power-up adds.
    void Tune(float cameraSize, float stateDurationIncrease);

    std::string Greeting() const override { return "Welcome to Dir Odedo!"; }
    bool SellsPowerUps() const override { return false; }
    void Start(LevelRun& run) override;
    void Step(LevelRun& run) override;
    void MonsterKilled() override;
    void TimeUp(LevelRun& run) override;
    void Failed(LevelRun& run, EndGamePanel& panel) override;
    std::string PlayAgainTarget() const override;
    std::string LeaveQuestion() const override { return "Leave the arena?"; }
    int SmashLevelBest() const override { return _batSmashLevelBest; }
    std::optional<float> SmashTimeRemaining() const override;

private:
    std::vector<EndFigure> Figures(int smashed) const;
    float _cameraSize = 8.5f;
    float _stateDurationIncrease = 30;
    fb::Ref<BatSmashManager> _batSmashManager;
    float _smashStartTime = -1;
    float _smashTimeRemaining = -1;
    int _batSmashLevelBest = 0;
    std::string _batSmashLevelName = "Easy";
    const ArenaDifficultyRow* _difficulty = nullptr;
};

}  // namespace game
