#include "game/editor/EditorModule.h"

#include <nlohmann/json.hpp>

#include "game/editor/EditorOverlay.h"
#include "game/editor/EditorSession.h"
#include "game/editor/LevelEditor.h"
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
    engine.AddDumpSection("editor", [](nlohmann::json& out) {
        const EditorSession& s = EditorSession::Current();
        out = {{"open", s.open},
               {"name", s.levelName},
               {"scene", s.open ? s.document.SceneText() : ""},
               {"objects", s.document.Count()},
               {"undo", s.history.UndoCount()},
               {"redo", s.history.RedoCount()},
               {"version", s.history.Version()},
               {"saved", !s.Unsaved()},
               {"selection", s.selection},
               {"testPlayFile", s.testPlayFile}};
    });
}

}  // namespace game
