#pragma once
// Shared levels coming in: a NAME.flingball dropped on the window (in any scene) is read through
// ShareFile's hostile-input rules, its proof replayed in the background (ProofReplay), and only a
// level its proof completes joins the player's levels (levels/NAME.json; a name already taken by
// another level gets "-2", "-3", ... so nothing of the player's is written over). Each import
// ends in one line, shown as a toast and kept for the state dump ("imports").

#include <memory>
#include <string>
#include <vector>

#include "game/editor/ProofReplay.h"
#include "platform/core/EngineSystem.h"

namespace game {

class LevelImports : public fb::EngineSystem {
public:
    static constexpr size_t kMaxRunning = 2;   // replays at once; more drops wait their turn
    static constexpr size_t kMaxWaiting = 16;  // beyond: refused, a drop of a whole folder's files

    struct Import {
        std::string file;
        std::string state;  // "waiting", "proving", "imported", "refused"
        std::string line;   // what the player is told at the end
        std::string level;  // the name it was kept under
        SharedLevel shared;
        std::unique_ptr<ProofReplay> replay;
    };

    void OnFrameEnd(fb::Engine& engine) override;
    void OnSceneUnloading(fb::Engine&) override {}

    // Starts importing `file`, as a drop does.
    void Add(fb::Engine& engine, const std::string& file);
    const std::vector<Import>& Imports() const { return imports_; }

private:
    void Begin(fb::Engine& engine, Import& import);
    void Finish(fb::Engine& engine, Import& import);
    void Tell(fb::Engine& engine, Import& import, const std::string& state, const std::string& line);
    // "Not imported: FILE: why".
    void Refuse(fb::Engine& engine, Import& import, const std::string& why);

    std::vector<Import> imports_;
};

}  // namespace game
