#pragma once
// What the editor asks about its level besides editing it: the level's problems (the content
// checker's rules, run live as the level changes) and its proof (the solver, in the background,
// finding a route and so the par). The editor shows what the installed sources say: a marker on
// each object with a problem and the list of them, and it neither plays nor proves a level that
// has problems.
//
// The sources here are the seam for the checker and the solver as libraries. Until they are
// installed the editor has `NoLevelProblems` (it finds none) and no prover (no Prove button).

#include <memory>
#include <string>
#include <vector>

#include "game/editor/LevelDocument.h"
#include "platform/base/Math.h"

namespace game {

struct LevelProblem {
    std::string object;  // the root object it is about; "" for the level as a whole
    std::string what;    // one line for the player
};

class LevelProblemSource {
public:
    virtual ~LevelProblemSource() = default;
    // The problems of the level as `level` has it now; asked again after every change.
    virtual std::vector<LevelProblem> Problems(const LevelDocument& level) = 0;
};

// Finds none.
class NoLevelProblems : public LevelProblemSource {
public:
    std::vector<LevelProblem> Problems(const LevelDocument&) override { return {}; }
};

// How a proof is getting on, polled every frame while it runs.
struct ProofProgress {
    bool running = false;
    bool finished = false;
    bool proved = false;             // a route into the portal was found
    int depth = 0;                   // jumps searched so far
    long tries = 0;
    double seconds = 0;
    double budget = 0;               // the seconds it may take at most
    int par = 0;                     // the route's jumps, once proved
    std::vector<fb::Vec2> route;     // where the ball goes on it, for the ghost dots
    std::string script;              // the route as a runner script, without a header (ShareFile::Proof adds it)
    std::string message;             // what went wrong, when it did
};

class LevelProver {
public:
    virtual ~LevelProver() = default;
    // Starts proving `level` in the background; false with `error` when it cannot.
    virtual bool Start(const LevelDocument& level, std::string& error) = 0;
    virtual ProofProgress Progress() = 0;
    virtual void Cancel() = 0;
};

// The sources the editor uses, for the whole run of the game.
class LevelChecks {
public:
    LevelChecks() = delete;
    // Null for either puts back what there is without one.
    static void Install(std::unique_ptr<LevelProblemSource> problems, std::unique_ptr<LevelProver> prover);
    static LevelProblemSource& Problems();
    static LevelProver* Prover();  // null: the level cannot be proved in this build
};

}  // namespace game
