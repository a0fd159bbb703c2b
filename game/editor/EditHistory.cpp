/*
 * Moves each edit between a done and an undone stack while applying or reverting it on the
 * caller's document, which must be the same one every time.
 */
#include "game/editor/EditHistory.h"

namespace game {

bool EditHistory::Do(LevelDocument& document, LevelEdit edit) {
    if (edit.Empty()) return false;
    document.Apply(edit);
    done_.push_back(std::move(edit));
    undone_.clear();
    ++version_;
    return true;
}

bool EditHistory::Undo(LevelDocument& document) {
    if (done_.empty()) return false;
    document.Revert(done_.back());
    // Moved out before the pop destroys it.
    undone_.push_back(std::move(done_.back()));
    done_.pop_back();
    ++version_;
    return true;
}

bool EditHistory::Redo(LevelDocument& document) {
    if (undone_.empty()) return false;
    document.Apply(undone_.back());
    done_.push_back(std::move(undone_.back()));
    undone_.pop_back();
    ++version_;
    return true;
}

void EditHistory::Clear() {
    done_.clear();
    undone_.clear();
    // Counts on instead of going back to zero, so an earlier version number is not met again.
    ++version_;
}

}  // namespace game
