#pragma once
// A tile of the level list's "My levels": a world button for one of the player's own levels
// (game/globals/PlayerLevels.h) that shows its name, its maker and the player's best against
// its par. A tile either plays its level or, with `Edits`, opens it in the editor (the small
// Edit button under each tile, and the New tile, whose LevelName is empty). A level whose file
// does not load shows "damaged" and cannot be played, but can still be opened in the editor.

#include <string>

#include "game/menus/MainMenuButton.h"

namespace fb {
class TextRenderer;
}

namespace game::PlayerLevels {
struct Entry;
}

namespace game {

class PlayerLevelButton : public MainMenuButton {
public:
    static const fb::TypeInfo& StaticType();

    std::string LevelName;  // empty: a new level
    bool Edits = false;
    fb::Ref<fb::TextRenderer> CaptionText;
    fb::Ref<fb::TextRenderer> MakerText;
    fb::Ref<fb::TextRenderer> ProgressText;

    // Shows `entry`; `playable` says whether its file loads.
    void Show(const PlayerLevels::Entry& entry, bool playable);
    bool Playable() const { return _playable; }
    // "Best 4 · Par 3", "Best 4", "Par 3" or "" (no best, no par).
    static std::string ProgressLine(int best, int par);

protected:
    void OnStart() override { MainMenuButton::OnStart(); }
    void OnButtonPressed(WorldButtonEventArgs& e) override;

private:
    bool _playable = true;
};

}  // namespace game
