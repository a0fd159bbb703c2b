#pragma once
// Undo and redo without a limit: every edit done is kept with what it replaced, so undoing
// puts the document back exactly as it was. A new edit after some undos drops what could
// have been redone. `Version` changes with every step either way, so what depends on the
// document as it stands (a saved file, a proof) can tell that it is out of date.

#include <cstdint>
#include <vector>

#include "game/editor/LevelDocument.h"

namespace game {

class EditHistory {
public:
    // Applies `edit` and keeps it; an empty edit changes nothing and is not kept (false).
    bool Do(LevelDocument& document, LevelEdit edit);
    bool Undo(LevelDocument& document);
    bool Redo(LevelDocument& document);
    void Clear();

    size_t UndoCount() const { return done_.size(); }
    size_t RedoCount() const { return undone_.size(); }
    // What the next undo or redo would take back or do again; null without one.
    const LevelEdit* NextUndo() const { return done_.empty() ? nullptr : &done_.back(); }
    const LevelEdit* NextRedo() const { return undone_.empty() ? nullptr : &undone_.back(); }
    uint64_t Version() const { return version_; }

private:
    std::vector<LevelEdit> done_;
    std::vector<LevelEdit> undone_;
    uint64_t version_ = 0;
};

}  // namespace game
