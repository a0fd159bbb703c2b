#pragma once
// What the editor keeps between visits of its scene in one run of the game: the level, its
// undo history, the name it is saved under, the selection and the view; and, while the level
// is played from the editor, the file that play runs from. Leaving for a test play, the menu
// or the level list and coming back finds everything as it was.

#include <cstdint>
#include <string>
#include <vector>

#include "game/editor/EditHistory.h"
#include "game/editor/LevelDocument.h"
#include "platform/base/Math.h"

namespace game {

struct EditorSession {
    LevelDocument document;
    EditHistory history;
    std::string levelName;  // the file's name; empty until the level is named
    std::vector<std::string> selection;
    bool hasView = false;   // the camera below was kept
    fb::Vec2 cameraAt;
    float cameraSize = 6;
    uint64_t savedVersion = 0;  // the history's version when the level was last saved or opened
    std::string testPlayFile;   // the scene file of the test play under way
    bool open = false;          // a level is being edited

    // The level's proof while the level stands as it was proved: any step (an undo too) clears it.
    struct Proof {
        uint64_t version = ~0ull;  // the history's version it holds for
        int par = 0;
        std::string script;            // the route as a runner script, without its header
        std::vector<fb::Vec2> route;   // where the ball goes on it (the ghost dots)
    };
    Proof proof;

    // The one session of this run of the game.
    static EditorSession& Current();

    // Starts on `document` afresh: no history, no selection, the view to be placed anew.
    void Start(LevelDocument level, std::string name);
    bool Unsaved() const { return history.Version() != savedVersion; }
    bool TestPlaying() const { return !testPlayFile.empty(); }
    bool Proved() const { return proof.par > 0 && proof.version == history.Version(); }
};

}  // namespace game
