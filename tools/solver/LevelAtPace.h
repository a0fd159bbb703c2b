#pragma once
// One level set up for searching at one pace: its distance map and facts are learnt in
// this process before any try forks, then it solves, measures a solution's window and
// looks for dead ends.

#include <filesystem>
#include <string>
#include <vector>

#include "tools/solver/DeadEnds.h"
#include "tools/solver/DistanceMap.h"
#include "tools/solver/ForkedTries.h"
#include "tools/solver/LaunchScript.h"
#include "tools/solver/LevelPlay.h"
#include "tools/solver/Search.h"

namespace solver {

class LevelAtPace {
public:
    // `work` holds the tries' data folders; `jobs` processes work at once.
    LevelAtPace(const Setup& setup, const Pace& pace, int jobs, const std::filesystem::path& work);
    LevelAtPace(const LevelAtPace&) = delete;
    LevelAtPace& operator=(const LevelAtPace&) = delete;

    bool Loaded() const { return first_.loaded; }
    const ForkedTries& Forked() const { return forked_; }

    struct Solved {
        std::vector<Step> steps;  // empty: none found
        long tries = 0, frames = 0;
        int seconds = 0;
        bool outOfTime = false, outOfTries = false;
    };
    Solved Solve(const SearchLimits& limits) const;

    // Of the drags around each launch of `solution` (kWindowAngles x kWindowPowers, the
    // launches after it aimed at the ball as it then stands), how many still complete the
    // level, at the launch where the fewest do.
    int Window(const std::vector<Step>& solution) const;

    std::vector<std::string> DeadEnds(const DeadEndLimits& limits = {}) const;

private:
    const Setup setup_;
    const Pace& pace_;
    DistanceMap map_;
    const ForkedTries forked_;
    LevelFacts facts_;
    Check first_;
    State start_;
};

}  // namespace solver
