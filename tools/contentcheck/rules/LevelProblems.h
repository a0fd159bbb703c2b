#pragma once
// The content checker's rules as the editor's source of a level's problems: the level as it
// stands is loaded into an engine of its own, in this process and without a data folder, and
// checked as fb-content-check checks a scene; each problem is put on the root object it is
// about. The solver's rules (a search) are not run here: they are the prover's.

#include <functional>
#include <string>
#include <vector>

#include "game/editor/LevelChecks.h"

namespace fb {
class Engine;
}

namespace contentcheck {

class LevelProblems : public game::LevelProblemSource {
public:
    // `installSystems` gives an engine the game's systems (physics for the rules' rays).
    LevelProblems(std::string content, std::function<void(fb::Engine&)> installSystems);
    ~LevelProblems() override;

    std::vector<game::LevelProblem> Problems(const game::LevelDocument& level) override;

private:
    const std::string content_;
    const std::function<void(fb::Engine&)> installSystems_;
    std::string folder_;  // where the level is written for the loader
    std::string checked_;  // the scene text last checked, and what was found
    std::vector<game::LevelProblem> found_;
};

}  // namespace contentcheck
