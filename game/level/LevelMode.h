#pragma once
// What differs between the level manager's three modes (numbered level, endless
// course, arena): the greeting, the arena's set-up and clock, what a kill counts, the
// end texts with their bookings, the scene "Play Again" opens, and what the HUD shows of
// the mode's own counts. The manager adds one to its object at set-up, from its flags
// (the arena's win over the endless course's), and asks it; it never tests the flags
// again. A mode keeps its own run state (the level's best; the arena, its clock and
// best) as fields of its own, shown in dumps; what every mode counts (jumps, lives, the
// distance from the spawn spot) stays with the manager.
//
// A mode reaches the level only through LevelRun, which the manager implements.

#include <optional>
#include <string>

#include "platform/core/Component.h"

namespace game {

class Ball;
class EndGamePanel;
class MainManager;

// What a mode may use of the level it runs in.
class LevelRun {
public:
    virtual int JumpsCount() const = 0;
    virtual Ball* RunBall() const = 0;
    virtual EndGamePanel* EndPanel() const = 0;  // null in a scene without one
    // Ends the run; false when it has already ended (the mode then leaves it alone).
    virtual bool EndRun() = 0;
    // The main camera at this size (for the reference screen shape: a narrower screen shows as
    // much width) and its original scale, and the ball's touch area to match.
    virtual void ZoomCamera(float size) = 0;

protected:
    ~LevelRun() = default;
};

class LevelMode : public fb::Component {
public:
    virtual std::string Greeting() const = 0;
    virtual bool SellsPowerUps() const { return true; }
    // After the ball exists (set-up at start-up).
    virtual void Start(LevelRun&) {}
    // Every physics step while the run goes on.
    virtual void Step(LevelRun&) {}
    virtual void MonsterKilled() {}
    // The ball entered a portal; the mode ends the run if a portal ends it.
    virtual void Portal(LevelRun&) {}
    // The arena's time is up.
    virtual void TimeUp(LevelRun&) {}
    // The last life is gone and the run has ended: book and show the failure.
    virtual void Failed(LevelRun& run, EndGamePanel& panel) = 0;
    virtual std::string PlayAgainTarget() const = 0;
    // Where the end-of-run panel's Menu leads.
    virtual std::string MenuTarget() const { return "MainMenuScene"; }
    // Whether the run opens by showing where it ends (LevelIntro).
    virtual bool ShowsGoalAtStart() const { return false; }
    // What the back button asks before it leaves the run.
    virtual std::string LeaveQuestion() const { return "Leave this level?"; }

    // What the HUD shows of the counts that only some modes keep.
    virtual std::string LevelBest() const { return "-"; }
    virtual int SmashLevelBest() const { return 0; }
    // Seconds left on the arena's clock; none without a clock.
    virtual std::optional<float> SmashTimeRemaining() const { return std::nullopt; }
};

// Adds the mode that the manager's flags name to the manager's object. A level that is neither
// the endless course nor an arena may carry its mode on that object already (a numbered level's
// NumberedLevelMode with its par, a player's level's own mode); the manager then takes that one.
LevelMode& AddLevelMode(MainManager& manager);

}  // namespace game
