#pragma once
// One level played in this process as the headless runner plays it (the same script
// player, 1/60 s frames, seed 1, no audio device), with what the solver reads from it:
// the ball's place and events, the purse, the lives, and which doors, blocks and
// monsters are left. `Try` plays one launch on from where the level stands.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/Math.h"
#include "tools/solver/DistanceMap.h"
#include "tools/solver/LaunchScript.h"

namespace fb {
class Engine;
}
namespace game {
class Ball;
}

namespace solver {

struct Setup {
    std::string level;
    std::string content;  // the content folder
};

// Where the ball can be launched again: at rest, or grounded while it still rolls.
struct Place {
    int frames = 0;  // after the drag
    float x = 0, y = 0;
    float distance = 0;  // to the portal, around terrain
    float speed = 0;
    // The level then: a rolling ball's launch point is earlier than the try's end.
    int currency = 0;
    int ballState = 0;
    uint64_t world = 0;  // which doors, blocks and monsters are left
    int progress = 0;    // doors opened less blocks and monsters left
};

constexpr int kMaxSamples = 6;

// One try's result; plain data, so it crosses a pipe or a file as it is.
struct Outcome {
    int action = -1;
    bool launched = false;
    bool completed = false;
    bool damaged = false;  // and back with a life less
    bool dead = false;     // the last life, or a second loss in one launch
    bool resting = false;
    bool checkpoint = false;  // one has been bought (now or before)
    int sx = 0, sy = 0, ex = 0, ey = 0;  // the drag, pixels
    Place end;
    int currency = 0;
    int ballState = 0;
    int lives = 0;
    uint64_t world = 0;
    int progress = 0;
    float closest = 0;   // the flight's nearest approach to a portal
    int samples = 0;     // launch points while the ball still rolled
    Place sample[kMaxSamples];
};

// What the level holds that changes the search: which purchases anything reacts to
// (a power-up nothing reacts to only multiplies the tries), and whether something
// solid turns (then when a launch leaves matters).
struct LevelFacts {
    bool useful[kPurchaseCount] = {true, false, false, false, false};
    bool turning = false;
    bool menuOutOfView = false;  // the power-up menu starts slid out (its purchases cannot be clicked)

    static LevelFacts Of(fb::Engine& engine);
};

class LevelPlay {
public:
    LevelPlay(const Setup& setup, const DistanceMap& map);
    ~LevelPlay();

    // A fresh data folder and engine, and the scene loaded; false when it does not load.
    bool Start(const std::filesystem::path& data);
    fb::Engine& Engine() { return *engine_; }

    // Plays the script to its end (`afterFrame` after every frame it runs); false when a
    // line fails or the run ends early.
    bool Play(const std::string& text, const std::function<void()>& afterFrame = {});
    void Frame();

    game::Ball* Ball() { return ball_; }
    bool BallShown() const;
    void ResetEvents() { portal_ = damaged_ = fired_ = false; }
    bool Portal() const { return portal_; }
    bool Damaged() const { return damaged_; }
    bool Fired() const { return fired_; }

    float Speed() const;
    fb::Vec2 Position() const;
    fb::Vec2 Screen() const;
    Place PlaceNow(int frames) const;
    // Which doors, blocks and monsters are left (`world`, `progress`).
    void World(uint64_t& world, int& progress) const;
    int Lives() const;
    const DistanceMap& Map() const { return map_; }

private:
    void Watch();

    const Setup& setup_;
    const DistanceMap& map_;
    std::unique_ptr<fb::Engine> engine_;
    game::Ball* ball_ = nullptr;
    bool portal_ = false, damaged_ = false, fired_ = false;
};

// One launch from where the level stands (in a child forked for it): until the ball
// rests, is in the portal, or 10 s have passed; a damaged ball with lives left is
// followed on from where it comes back.
Outcome Try(LevelPlay& level, const Action& action, bool checkpointBefore);

}  // namespace solver
