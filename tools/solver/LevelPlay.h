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
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Ref.h"
#include "tools/solver/DistanceMap.h"
#include "tools/solver/LaunchScript.h"

namespace fb {
class Engine;
class GameObject;
}  // namespace fb
namespace game {
class Ball;
class DoorTrigger;
}  // namespace game

namespace solver {

struct Setup {
    std::string level;    // the scene's name, or a scene file
    std::string content;  // the content folder
    // Objects (by name or path) made inert: switched off as the level loads.
    std::vector<std::string> inert;
};

// A moment from which the ball can be launched again: at rest, or grounded while it still
// flies or rolls.
struct Place {
    int frames = 0;      // after the lift (the next touch comes on the frame after)
    int holdFrames = 0;  // the next drag's finger stays down this much longer, to lift on a landing
    float x = 0, y = 0;  // where the next launch would leave from
    float vx = 0, vy = 0;
    float distance = 0;  // to the portal, around terrain
    float reach = 0;     // the distance less the way the ball already goes (DistanceMap::Reach)
    float push = 0;      // the speed towards the portal (along DistanceMap::Downhill)
    float speed = 0;
    // The level then: a launch point comes earlier than the try's end.
    int currency = 0;
    int ballState = 0;
    int lives = 0;
    uint64_t world = 0;  // which doors, blocks and monsters are left
    int progress = 0;    // doors opened less blocks and monsters left
};

constexpr int kMaxSamples = 12;

// One try's result; plain data, so it crosses a pipe as it is.
struct Outcome {
    int action = -1;
    bool launched = false;
    bool completed = false;
    bool damaged = false;  // and back with a life less
    bool dead = false;     // the last life, or a second loss in one launch
    bool resting = false;
    bool checkpoint = false;  // one has been bought (now or before)
    bool boughtInFlight = false;  // the action's purchase in flight was made
    int sx = 0, sy = 0, ex = 0, ey = 0;  // the drag, pixels
    Place end;
    float closest = 0;  // the flight's nearest approach to a portal
    int samples = 0;    // launch points on the way, while the ball was still grounded
    Place sample[kMaxSamples];
    // The first frame after the lift at which the purse pays for a purchase it did not
    // pay for before (coins picked up in flight), for a purchase in flight; 0 for none.
    int affordableAt[kPurchaseCount] = {};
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

    // A fresh data folder and engine, and the scene loaded (its inert objects off); false
    // when it does not load.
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
    fb::Vec2 Velocity() const;
    fb::Vec2 Position() const;
    fb::Vec2 Screen() const;
    Place PlaceNow(int frames) const;
    // Which doors, blocks and monsters are left (`world`, `progress`).
    void World(uint64_t& world, int& progress) const;
    int Lives() const;
    const DistanceMap& Map() const { return map_; }

private:
    void Watch();
    void SwitchOffInert();

    const Setup& setup_;
    const DistanceMap& map_;
    std::unique_ptr<fb::Engine> engine_;
    game::Ball* ball_ = nullptr;
    // What `World` looks at, found once as the level loads.
    std::vector<fb::Ref<game::DoorTrigger>> doors_;
    std::vector<fb::Ref<fb::GameObject>> blocks_, monsters_;
    bool portal_ = false, damaged_ = false, fired_ = false;
};

// One launch from where the level stands (in a child forked for it): until the ball
// rests, is in the portal, or 10 s have passed; a damaged ball with lives left is
// followed on from where it comes back. Launch points on the way keep the pace.
Outcome Try(LevelPlay& level, const Action& action, const Pace& pace, bool checkpointBefore);

// Plays `steps` on from where the level stands, each aimed at the ball wherever it then
// is (angle and power, not pixels), with their waits; whether the ball reaches a portal.
bool PlaySteps(LevelPlay& level, const std::vector<Step>& steps, const Pace& pace);

}  // namespace solver
