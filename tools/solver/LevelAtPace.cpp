/*
 * Plays the level's opening once in this process to learn the distance map and the facts, and
 * keeps the ball's place, purse and lives after it as the state that searches begin from. Solving,
 * measuring a window and looking for dead ends then share these unchanged and run their tries
 * through the one forked runner.
 */
#include "tools/solver/LevelAtPace.h"

#include <algorithm>

#include "tools/solver/Findings.h"

namespace solver {

LevelAtPace::LevelAtPace(const Setup& setup, const Pace& pace, int jobs, const std::filesystem::path& work)
    : setup_(setup), pace_(pace), forked_(setup_, map_, pace_, work, jobs) {
    first_ = forked_.PlayHere(kStartWait, &map_, &facts_);
    // Needs the facts the play above has just filled in, and comes before any try's script is
    // built, so that each starts with the right opening.
    OpenMenuAtStart(facts_.menuOutOfView);
    start_.at.end.x = first_.x;
    start_.at.end.y = first_.y;
    start_.at.end.currency = first_.currency;
    start_.at.end.lives = first_.lives;
}

LevelAtPace::Solved LevelAtPace::Solve(const SearchLimits& limits) const {
    Search search(forked_, facts_, limits, setup_.level + " (" + pace_.name + ")");
    Solved s;
    s.steps = search.Run(start_);
    s.tries = search.Tries();
    s.frames = search.Frames();
    s.seconds = static_cast<int>(search.Elapsed());
    s.outOfTime = search.OutOfTime();
    s.outOfTries = search.OutOfTries();
    return s;
}

int LevelAtPace::Window(const std::vector<Step>& solution) const {
    const size_t n = solution.size();
    std::vector<std::vector<Step>> prefixes(n), tails(n);
    std::vector<std::vector<Action>> grids(n);
    // Jobs hold pointers into the three vectors above, which get their full size first so that
    // their elements never move.
    std::vector<Job> jobs;
    bool checkpoint = false;
    for (size_t i = 0; i < n; ++i) {
        prefixes[i].assign(solution.begin(), solution.begin() + static_cast<long>(i));
        tails[i].assign(solution.begin() + static_cast<long>(i) + 1, solution.end());
        for (int da : kWindowAngles) {
            for (float dp : kWindowPowers) {
                Action a = solution[i].action;
                a.angle += static_cast<float>(da);
                a.power = std::clamp(a.power + dp, 1.5f, 13.0f);
                grids[i].push_back(a);
            }
        }
        jobs.push_back({&prefixes[i], checkpoint, &grids[i], &tails[i], solution[i].waitFrames});
        // Updated after the job is queued: a launch sees only checkpoints bought before it.
        checkpoint = checkpoint || solution[i].action.buy == kCheckpointPurchase;
    }
    // Starts from the full grid, so an empty solution gives kWindowSize; launches with 4, 2 and 3
    // completing drags give 2.
    int narrowest = kWindowSize;
    forked_.Expand(jobs, [&](size_t, const std::vector<Outcome>& outs) {
        int completing = 0;
        for (const Outcome& o : outs) completing += o.completed;
        narrowest = std::min(narrowest, completing);
        return false;
    });
    return narrowest;
}

std::vector<std::string> LevelAtPace::DeadEnds(const DeadEndLimits& limits) const {
    return FindDeadEnds(forked_, facts_, start_, setup_.level, limits);
}

}  // namespace solver
