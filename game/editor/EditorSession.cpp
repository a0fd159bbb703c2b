/*
 * Keeps the one session and resets it for a newly opened level.
 */
#include "game/editor/EditorSession.h"

namespace game {

EditorSession& EditorSession::Current() {
    static EditorSession session;
    return session;
}

void EditorSession::Start(LevelDocument level, std::string name) {
    document = std::move(level);
    history.Clear();
    levelName = std::move(name);
    selection.clear();
    hasView = false;
    // Read after Clear, so a fresh level counts as saved.
    savedVersion = history.Version();
    testPlayFile.clear();
    proof = Proof();
    open = true;
}

}  // namespace game
