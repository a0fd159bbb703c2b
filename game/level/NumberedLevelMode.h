#pragma once
// A numbered level: greets with its number, ends at the portal with the jumps against
// the level's best, and replays itself.

#include "game/level/LevelMode.h"

namespace game {

class NumberedLevelMode : public LevelMode {
public:
    explicit NumberedLevelMode(int levelNumber) : _levelNumber(levelNumber) {}

    std::string Greeting() const override;
    void Portal(MainManager& manager) override;
    void Failed(MainManager& manager, EndGamePanel& panel) override;
    std::string PlayAgainTarget(const MainManager&) const override;

private:
    int _levelNumber;
};

}  // namespace game
