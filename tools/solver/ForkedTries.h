#pragma once
// Tries without replaying their prefix: a holder process plays a state's script from
// the start once, then forks a child for every try, which inherits the level exactly as
// it stands and plays one launch on from there. This process schedules every try of
// every holder itself, so `jobs` processes work at once whatever the number of states;
// children die with their parent, so a search stopped from outside leaves nothing running.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/solver/DistanceMap.h"
#include "tools/solver/LaunchScript.h"
#include "tools/solver/LevelPlay.h"

namespace solver {

// One state to expand: its launches so far, and the tries to make from it.
struct Job {
    const std::vector<Step>* steps = nullptr;
    bool checkpoint = false;  // one was bought on the way
    const std::vector<Action>* actions = nullptr;
    // With a tail: each action waits `waitFrames` after its lift and the tail's steps
    // follow, aimed at the ball; the outcome only says whether that completes the level.
    const std::vector<Step>* tail = nullptr;
    int waitFrames = 0;
};

// A fresh play of a whole script: completed, and where the ball is.
struct Check {
    bool loaded = false;
    bool completed = false;
    float x = 0, y = 0;
    int currency = 0;
    int lives = 0;
};

class ForkedTries {
public:
    // `work` holds the data folders; `jobs` processes (replays and tries) work at once;
    // every script and try keeps `pace`.
    ForkedTries(const Setup& setup, const DistanceMap& map, const Pace& pace, std::filesystem::path work, int jobs);
    const Pace& PaceOfPlay() const { return pace_; }

    // Every job in a holder of its own; `done` hears each job's outcomes (in the order of
    // its actions) in the order of the jobs, and returns true to hear no more: the jobs
    // after it are then stopped, so what it hears never depends on `jobs`.
    void Expand(const std::vector<Job>& jobs, const std::function<bool(size_t, const std::vector<Outcome>&)>& done) const;

    // In this process. With `map` and `facts`, also learns them from the level where
    // the script leaves it (that play is spoilt for anything else); with `trace`, writes
    // the ball's place after every frame there ("x,y" apart by blanks, a line a life).
    Check PlayHere(const std::string& script, DistanceMap* map = nullptr, LevelFacts* facts = nullptr,
                   const std::string& trace = "") const;
    // In a child of its own, so this process keeps no engine.
    Check PlayInChild(const std::string& script, const std::string& trace = "") const;

private:
    // The holder's side: plays the job's script, says whether it stands, then forks a try
    // for every action index `channel` brings and sends each outcome back on it.
    [[noreturn]] void Holder(const Job& job, const std::filesystem::path& data, int channel) const;

    const Setup& setup_;
    const DistanceMap& map_;
    const Pace& pace_;
    std::filesystem::path work_;
    int jobs_;
};

}  // namespace solver
