/*
 * Lays out the player's own levels as a grid of tiles and routes their presses to the game or the
 * editor. Refresh does the whole job: it destroys the earlier tiles, puts the New tile in the
 * first cell, then gives each listed level a tile and an Edit button. MakeTile makes all of these,
 * subscribing each to one handler and recording it in _buttons, the list the next Refresh clears
 * away. The handler tells the two uses apart by the button's Edits flag.
 */
#include "game/menus/PlayerLevelsMenu.h"

#include <algorithm>

#include "game/globals/GameGlobals.h"
#include "game/globals/PlayerLevels.h"
#include "game/menus/PlayerLevelButton.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/render/TextRenderer.h"

namespace game {

const fb::TypeInfo& PlayerLevelsMenu::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<PlayerLevelsMenu>("PlayerLevelsMenu")
                                         .Field("TileTemplate", &PlayerLevelsMenu::TileTemplate)
                                         .Field("EditTemplate", &PlayerLevelsMenu::EditTemplate)
                                         .Field("NewTileTemplate", &PlayerLevelsMenu::NewTileTemplate)
                                         .Field("Columns", &PlayerLevelsMenu::Columns)
                                         .Field("Spacing", &PlayerLevelsMenu::Spacing)
                                         .Field("EditOffset", &PlayerLevelsMenu::EditOffset)
                                         .Field("MaxTiles", &PlayerLevelsMenu::MaxTiles)
                                         .Private("_buttons", &PlayerLevelsMenu::_buttons)
                                         .Private("_listed", &PlayerLevelsMenu::_listed)
                                         .Private("_leftOut", &PlayerLevelsMenu::_leftOut);
    return type;
}

// Returns null when the template is empty or its root has no PlayerLevelButton, so callers must
// check before they fill the tile in.
PlayerLevelButton* PlayerLevelsMenu::MakeTile(const fb::TemplateRef& templ, fb::Vec2 at) {
    fb::GameObject* object = templ ? GetEngine().Instantiate(templ, {at.x, at.y, 0}) : nullptr;
    PlayerLevelButton* button = object ? object->GetComponent<PlayerLevelButton>() : nullptr;
    if (!button) return nullptr;
    button->ButtonPressed.Add(Lifetime(), [this](MainMenuButton& sender, const WorldButtonEventArgs& e) {
        OnButtonPressed(sender, e);
    });
    _buttons.push_back(button->Self<PlayerLevelButton>());
    return button;
}

void PlayerLevelsMenu::OnCreate() { Refresh(); }

void PlayerLevelsMenu::Refresh() {
    fb::Engine& engine = GetEngine();
    for (const fb::Ref<PlayerLevelButton>& b : _buttons) {
        // A reference can be empty if its tile has gone already; the whole object is destroyed,
        // not only the button component.
        if (PlayerLevelButton* button = b.get()) engine.Destroy(&button->Object());
    }
    _buttons.clear();
    const fb::Vec2 origin = Object().Position().xy();
    // At least one column, since place divides by this number.
    const int columns = std::max(1, Columns);
    auto place = [&](int i) {
        // Cells fill row by row from this object's position. With 4 columns, index 5 gives column
        // 1 and row 1, so the tile sits one Spacing.x and one Spacing.y from the origin.
        return origin + fb::Vec2{Spacing.x * static_cast<float>(i % columns), Spacing.y * static_cast<float>(i / columns)};
    };
    MakeTile(NewTileTemplate, place(0));
    const std::vector<PlayerLevels::Entry> levels = PlayerLevels::List(engine.Config().dataDir);
    // The New tile uses up one of MaxTiles. With MaxTiles 10 and 12 levels, room is 9, so 9 are
    // listed and 3 left out; a MaxTiles of 0 gives 0 and not -1.
    const int room = std::max(0, MaxTiles - 1);
    _listed = std::min(static_cast<int>(levels.size()), room);
    _leftOut = static_cast<int>(levels.size()) - _listed;
    for (int i = 0; i < _listed; ++i) {
        const PlayerLevels::Entry& entry = levels[static_cast<size_t>(i)];
        std::string problem = entry.problem;
        // A problem already found while listing is kept and the file is not tried again. Otherwise
        // Loads reports through the same string, and an empty string afterwards means the level
        // can be played.
        if (problem.empty()) PlayerLevels::Loads(engine, entry.file, problem);
        if (!problem.empty()) fb::Log::Line("my level " + entry.name + " cannot be played: " + problem);
        // One further on, because cell 0 belongs to the New tile.
        const fb::Vec2 at = place(i + 1);
        if (PlayerLevelButton* tile = MakeTile(TileTemplate, at)) tile->Show(entry, problem.empty());
        // Made for a damaged level as well. It needs only the name, which the handler passes to
        // the editor.
        if (PlayerLevelButton* edit = MakeTile(EditTemplate, at + fb::Vec2{0, EditOffset})) edit->LevelName = entry.name;
    }
    if (_leftOut > 0 && !_buttons.empty()) {
        if (fb::TextRenderer* maker = _buttons.back()->MakerText.get()) {
            maker->text = "+" + std::to_string(_leftOut) + " more in the editor";
        }
    }
}

void PlayerLevelsMenu::OnButtonPressed(MainMenuButton& sender, const WorldButtonEventArgs&) {
    auto* button = dynamic_cast<PlayerLevelButton*>(&sender);
    if (!button) return;
    if (button->Edits) {
        // Set before the scene change, so the editor can find the name when it starts; the New
        // tile leaves it empty, which stands for a new level.
        PlayerLevels::OpenInEditor = button->LevelName;
        GameGlobals::LoadSceneThroughLoader(PlayerLevels::EDITOR_SCENE);
        return;
    }
    // The path is looked up by name at the moment of the press, and an empty result stops the
    // load.
    const std::string file = PlayerLevels::FileOf(GetEngine().Config().dataDir, button->LevelName);
    if (!button->Playable() || file.empty()) return;
    GameGlobals::LoadSceneThroughLoader(file);
}

}  // namespace game
