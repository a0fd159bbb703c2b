#pragma once
// The endless course: greets with the player's checkpoint, ends at the portal with the
// run's distance, and "Play Again" (or "Next") builds a new course.

#include "game/level/LevelMode.h"

namespace game {

class EndlessMode : public LevelMode {
public:
    std::string Greeting() const override;
    void Portal(MainManager& manager) override;
    void Failed(MainManager& manager, EndGamePanel& panel) override;
    std::string PlayAgainTarget(const MainManager&) const override { return "EndlessScene"; }
};

}  // namespace game
