/*
 * Holds the one problem source and the one prover the editor asks, in a static made on first use;
 * Install swaps a null source for NoLevelProblems, so Problems has one to return, while Prover may
 * give null.
 */
#include "game/editor/LevelChecks.h"

namespace game {
namespace {

struct Installed {
    std::unique_ptr<LevelProblemSource> problems = std::make_unique<NoLevelProblems>();
    std::unique_ptr<LevelProver> prover;
};

Installed& Sources() {
    static Installed installed;
    return installed;
}

}  // namespace

void LevelChecks::Install(std::unique_ptr<LevelProblemSource> problems, std::unique_ptr<LevelProver> prover) {
    Sources().problems = problems ? std::move(problems) : std::make_unique<NoLevelProblems>();
    Sources().prover = std::move(prover);
}

LevelProblemSource& LevelChecks::Problems() { return *Sources().problems; }

LevelProver* LevelChecks::Prover() { return Sources().prover.get(); }

}  // namespace game
