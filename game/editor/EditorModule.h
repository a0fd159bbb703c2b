#pragma once
// Registers the component types of game/editor with the scene loader, and adds the editor's
// session to the engine's state dump.

namespace fb {
class Engine;
}

namespace game {
void RegisterEditorTypes();
// The dump section "editor": whether a level is open, its name, the scene text it would be
// saved as, the undo and redo counts, the history's version, whether it is saved, the selection,
// whether it is proved (its par, the route's dots) and whether a proof runs; the shared levels coming in (LevelImports, the
// dump section "imports").
void InstallEditor(fb::Engine& engine);
// Whether an import or a proof is still under way (the runner's `await`).
bool BackgroundBusy(fb::Engine& engine);

}  // namespace game
