#pragma once
// The search: one launch deeper at a time, so the first solution has the fewest jumps it
// finds. Every depth tries drags from each kept state (at rest, or a launch point while
// the ball still flies or rolls), purchases before them and in flight, and finer drags
// around the near misses; it keeps the new places nearest the portal and the best of
// every other world, power-up and purse. See README.md.

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tools/solver/ForkedTries.h"
#include "tools/solver/LaunchScript.h"
#include "tools/solver/LevelPlay.h"

namespace solver {

struct State {
    std::vector<Step> steps;
    Outcome at;  // `at.end` is where this state's ball is
    bool moving = false;
    int holdFrames = 0;  // the next drag's finger stays down longer (a launch point on a landing)
    bool spent = false;  // something was bought on the way
};

struct SearchLimits {
    int maxJumps = 12;
    int beam = 12;
    long maxTries = 400000;  // the beam narrows so that the search stays within these
    double seconds = 0;      // a hard stop (0: none); a search stopped by it says so
    bool excluded[kPurchaseCount] = {};  // purchases never made (the idea check's unaffordable power-up)
    bool quiet = false;                  // no line a depth on standard error
};

// What a try must do to count as reaching the goal: the portal, or (for the question
// whether a place is a dead end) the portal or a loss.
enum class Goal { Portal, PortalOrLoss };

// A solution and how many launches beside it (in direction and power) solve too.
struct Found {
    std::vector<Step> steps;
    int neighbours = 0;
};

class Search {
public:
    using Clock = std::chrono::steady_clock;

    Search(const ForkedTries& forked, const LevelFacts& facts, const SearchLimits& limits, std::string name,
           Goal goal = Goal::Portal);

    // The fewest launches found from `start` that reach the goal; empty when none within
    // the jumps, the tries and the time. A solution to the portal also replays from the start.
    std::vector<Step> Run(const State& start);

    // Every depth's kept states, without stopping at a solution; `heard` hears each state
    // expanded with its outcomes (in the order of ActionsFor).
    using Heard = std::function<void(const State& from, const std::vector<Outcome>& outcomes)>;
    void Explore(const State& start, int depths, const Heard& heard);

    double Elapsed() const { return std::chrono::duration<double>(Clock::now() - started_).count(); }
    long Tries() const { return tries_; }
    long Frames() const { return frames_; }
    bool OutOfTime() const { return outOfTime_; }
    bool OutOfTries() const { return tries_ >= limits_.maxTries; }

    // The drags a state tries (purchases before them included).
    std::vector<Action> ActionsFor(const State& s) const;
    // The states an outcome leads to: where the ball rests (or stands when the try ends) and
    // the launch points on the way.
    static void StatesAfter(const State& s, const Action& a, const Outcome& o, std::vector<State>& into);
    // A state's place for what a depth keeps: cells, the world, power-up, purse, lives,
    // whether it bought anything, and for a moving ball how fast it goes.
    using Key = std::tuple<int, int, uint64_t, int, int, bool, int, int>;
    static Key KeyOf(const State& s);

private:
    struct Depth;
    bool Reached(const Outcome& o) const;
    // Takes a state's outcomes in: solutions, and the places they reach. True: stop the depth.
    bool Absorb(Depth& d, size_t k, const std::vector<Outcome>& outs);
    void Expand(Depth& d);
    void TryAgain(Depth& d);
    std::vector<Step> FirstThatReplays(std::vector<Found>& found) const;
    std::vector<State> Keep(std::vector<State>& next);
    void Report(int depth, const std::vector<State>& frontier) const;

    const ForkedTries& forked_;
    const LevelFacts& facts_;
    const SearchLimits& limits_;
    const std::string name_;
    const Goal goal_;
    const Clock::time_point started_;
    std::set<Key> seen_;
    long tries_ = 0, frames_ = 0;
    bool outOfTime_ = false;
    bool exploring_ = false;
    const Heard* heard_ = nullptr;
};

}  // namespace solver
