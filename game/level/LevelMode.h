#pragma once
// What differs between the level manager's three modes (numbered level, endless
// course, arena): the greeting, the arena's set-up and clock, what a kill counts, the
// end texts with their bookings, and the scene "Play Again" opens. The manager picks
// one at set-up from its flags (the arena's wins over the endless course's) and asks
// it; it never tests the flags again.

#include <memory>
#include <string>

namespace game {

class EndGamePanel;
class MainManager;

class LevelMode {
public:
    virtual ~LevelMode() = default;

    virtual std::string Greeting() const = 0;
    virtual bool SellsPowerUps() const { return true; }
    // After the ball exists (set-up at start-up).
    virtual void Start(MainManager&) {}
    // Every physics step while the run goes on.
    virtual void Step(MainManager&) {}
    virtual void MonsterKilled() {}
    // The ball entered a portal; the mode ends the run if a portal ends it.
    virtual void Portal(MainManager&) {}
    // The arena's time is up.
    virtual void TimeUp(MainManager&) {}
    // The last life is gone and the run has ended: book and show the failure.
    virtual void Failed(MainManager&, EndGamePanel& panel) = 0;
    virtual std::string PlayAgainTarget(const MainManager&) const = 0;
};

// The mode that the manager's flags name.
std::unique_ptr<LevelMode> MakeLevelMode(const MainManager& manager);

}  // namespace game
