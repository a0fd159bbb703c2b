#pragma once
// The editor's prover: the solver (fb-solve) in a process of its own, on the level as a scene
// file in a fresh folder, within a budget of time and jumps, a memory cap and a lower priority.
// Its progress lines give the depth and the tries; on a route it leaves the replay (the proof,
// its header made here for the level's name and file) and where the ball goes (the ghost dots).
// Cancel(), a new Start() and the prover's end kill it and all it started.

#include <string>

#include "game/editor/LevelChecks.h"
#include "platform/base/ChildProcess.h"

namespace game {

class SolverProver : public LevelProver {
public:
    struct Budget {
        double seconds = 120;
        int maxJumps = 8;
        int jobs = 2;
        size_t memoryBytes = size_t{3} << 30;
    };
    static constexpr size_t kMaxRouteBytes = 4u << 20;

    // `solver` is fb-solve's path, `content` the content folder it plays against.
    SolverProver(std::string solver, std::string content, Budget budget);
    ~SolverProver() override;

    // The level is written as NAME.json (`name` as the proof's header will name it).
    bool Start(const LevelDocument& level, std::string& error) override;
    ProofProgress Progress() override;
    void Cancel() override;

    // Where fb-solve is: PREFIX/libexec/flingball for an installed game, the build's tools folder
    // beside it, or beside it; "" for nowhere.
    static std::string FindSolver();

private:
    void Finish();
    void RemoveFolder();

    const std::string solver_, content_;
    const Budget budget_;
    fb::ChildProcess child_;
    std::string folder_, name_, sceneText_;
    ProofProgress progress_;
};

}  // namespace game
