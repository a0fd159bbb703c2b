#pragma once
// "My levels", the level list's third world: on creation it lays a tile for each of the
// player's own levels (game/globals/PlayerLevels.h) in rows of `Columns` from this object's
// place upwards, after a New tile, each with a small Edit button below it. A tile plays its
// level through the loading scene; Edit and New open the editor on it (on a new level). A file
// that does not load is named in the log with the loader's line and its tile shows "damaged".
// Past `MaxTiles` the rest are left to the editor's Open, and the last tile says how many.

#include <vector>

#include "game/menus/WorldButtonEventArgs.h"
#include "platform/core/Component.h"

namespace game {

class MainMenuButton;
class PlayerLevelButton;

class PlayerLevelsMenu : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    fb::TemplateRef TileTemplate;     // a PlayerLevelButton
    fb::TemplateRef EditTemplate;     // a PlayerLevelButton that Edits
    fb::TemplateRef NewTileTemplate;  // a PlayerLevelButton that Edits, without a level
    int Columns = 5;
    fb::Vec2 Spacing{2.6f, 3.1f};
    float EditOffset = -1.35f;  // the Edit button below its tile
    int MaxTiles = 15;          // the New tile too

    void OnButtonPressed(MainMenuButton& sender, const WorldButtonEventArgs& e);
    // The tiles made again from the levels folder (a level imported while the list shows).
    void Refresh();
    int LevelsListed() const { return _listed; }
    int LevelsLeftOut() const { return _leftOut; }

protected:
    void OnCreate() override;

private:
    PlayerLevelButton* MakeTile(const fb::TemplateRef& templ, fb::Vec2 at);

    std::vector<fb::Ref<PlayerLevelButton>> _buttons;
    int _listed = 0;
    int _leftOut = 0;
};

}  // namespace game
