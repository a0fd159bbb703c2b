#pragma once
// Dead ends: places a player can reach from which, by the solver's search, neither the
// portal nor a loss can be reached any more (a power-up wasted where only it opens the
// way, and no pit or hazard to end the run in). The content checker refuses such a level.

#include <string>
#include <vector>

#include "tools/solver/Search.h"

namespace solver {

struct DeadEndLimits {
    int depths = 4;       // how many launches deep the places are gathered
    int escapeJumps = 5;  // how many launches a way out may take
    int beam = 8;
    size_t most = 6;      // how many doubtful places are searched from, one per situation
    bool quiet = false;   // no line a depth on standard error
};

// The dead ends found from `start`, each described by its place and what led there.
std::vector<std::string> FindDeadEnds(const ForkedTries& forked, const LevelFacts& facts, const State& start,
                                      const std::string& name, const DeadEndLimits& limits = {});

}  // namespace solver
