/*
 * Connects the editor to the engine: its component types go into the global registry, and its
 * state into two sections of the engine's dump. InstallEditor also creates the import system and
 * gives it to the engine, which BackgroundBusy later asks for it. The session and the prover are
 * reached through static calls, so nothing here holds on to them.
 */
#include "game/editor/EditorModule.h"

#include <nlohmann/json.hpp>

#include "game/editor/EditorOverlay.h"
#include "game/editor/EditorSession.h"
#include "game/editor/LevelChecks.h"
#include "game/editor/LevelEditor.h"
#include "game/editor/LevelImports.h"
#include "game/editor/LevelLook.h"
#include "game/editor/LevelPicker.h"
#include "game/editor/PlayerLevelMode.h"
#include "game/editor/PropertyPanel.h"
#include "platform/core/Engine.h"

namespace game {

// One type a line.
void RegisterEditorTypes() {
    fb::TypeRegistry& r = fb::TypeRegistry::Global();
    r.Add<EditorOverlay>();
    r.Add<LevelEditor>();
    r.Add<LevelLook>();
    r.Add<LevelPicker>();
    r.Add<PlayerLevelMode>();
    r.Add<PropertyPanel>();
}

void InstallEditor(fb::Engine& engine) {
    auto imports = std::make_unique<LevelImports>();
    // The raw pointer is taken before the move empties `imports`. The dump callback uses it, so
    // the engine must keep the system for as long as it may call that section.
    LevelImports* kept = imports.get();
    engine.AddSystem(std::move(imports));
    engine.AddDumpSection("imports", [kept](nlohmann::json& out) {
        // Set first so that a dump without imports shows an empty array, not null.
        out = nlohmann::json::array();
        for (const LevelImports::Import& i : kept->Imports()) {
            out.push_back({{"file", i.file}, {"state", i.state}, {"line", i.line}, {"level", i.level}});
        }
    });
    engine.AddDumpSection("editor", [](nlohmann::json& out) {
        // Looked up at each dump, so the section follows the session as it is then.
        const EditorSession& s = EditorSession::Current();
        // With no level open the scene is empty text, and without a proof par and route are 0, so
        // the keys are there in every case.
        out = {{"open", s.open},
               {"name", s.levelName},
               {"scene", s.open ? s.document.SceneText() : ""},
               {"objects", s.document.Count()},
               {"undo", s.history.UndoCount()},
               {"redo", s.history.RedoCount()},
               {"version", s.history.Version()},
               {"saved", !s.Unsaved()},
               {"selection", s.selection},
               {"testPlayFile", s.testPlayFile},
               {"proved", s.Proved()},
               {"par", s.Proved() ? s.proof.par : 0},
               {"route", s.Proved() ? s.proof.route.size() : 0},
               {"proofRunning", LevelChecks::Prover() && LevelChecks::Prover()->Progress().running}};
    });
}

bool BackgroundBusy(fb::Engine& engine) {
    if (const LevelImports* imports = engine.GetSystem<LevelImports>()) {
        for (const LevelImports::Import& i : imports->Imports()) {
            // The states are compared as text, so these words must match the ones LevelImports
            // sets.
            if (i.state == "waiting" || i.state == "proving") return true;
        }
    }
    LevelProver* prover = LevelChecks::Prover();
    return prover && prover->Progress().running;
}

}  // namespace game
