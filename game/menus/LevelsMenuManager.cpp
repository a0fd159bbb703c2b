/*
 * Turns the level records into the state of the level list and starts the level whose tile is
 * pressed. On creation one pass over the tiles subscribes to each, unlocks or locks it and adds up
 * the stars; the highest unlocked number found on the way then decides where the ball's spawn spot
 * goes. Presses come back through each tile's ButtonPressed to a single handler, which loads the
 * scene. The records are read in that one pass, so a record that changes later does not alter the
 * tiles.
 */
#include "game/menus/LevelsMenuManager.h"

#include <algorithm>
#include <string>

#include "game/globals/GameGlobals.h"
#include "game/globals/LevelPars.h"
#include "game/globals/LevelStars.h"
#include "game/menus/LevelButton.h"
#include "game/menus/MenuObjects.h"
#include "platform/core/Engine.h"
#include "platform/ui/UiText.h"

namespace game {

const fb::TypeInfo& LevelsMenuManager::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<LevelsMenuManager>("LevelsMenuManager")
                                         .Field("BallSpawnSpot", &LevelsMenuManager::BallSpawnSpot)
                                         .Field("World1SpawnSpot", &LevelsMenuManager::World1SpawnSpot)
                                         .Field("World2SpawnSpot", &LevelsMenuManager::World2SpawnSpot)
                                         .Field("StarTotalText", &LevelsMenuManager::StarTotalText)
                                         .Private("_levelButtons", &LevelsMenuManager::_levelButtons)
                                         .Private("_highestUnlocked", &LevelsMenuManager::_highestUnlocked)
                                         .Private("_starsEarned", &LevelsMenuManager::_starsEarned)
                                         .Private("_starsPossible", &LevelsMenuManager::_starsPossible);
    return type;
}

void LevelsMenuManager::OnCreate() {
    // Tiles later in the scene file are not switched on yet, but they will be.
    _levelButtons.clear();
    for (LevelButton* tile : GetEngine().FindComponents<LevelButton>(true)) {
        // A tile that is off itself or under an inactive parent is left out, so it is neither
        // subscribed to nor counted in the star total.
        if (tile->Enabled() && ActiveInScene(tile->Object())) _levelButtons.push_back(tile->Self<LevelButton>());
    }
    const auto& levels = GameGlobals::Levels;
    const std::string& content = GetEngine().Config().contentDir;
    int highest = 1;
    _starsEarned = 0;
    _starsPossible = 0;
    for (const fb::Ref<LevelButton>& ref : _levelButtons) {
        LevelButton* tile = ref.get();
        if (!tile) continue;
        tile->ButtonPressed.Add(Lifetime(), [this](MainMenuButton& sender, const WorldButtonEventArgs& e) {
            OnButtonPressed(sender, e);
        });
        const int n = tile->LevelNumber;
        // Guards the index n - 1 used below: LevelNumber starts at 0, and there can be fewer
        // records than MAX_LEVEL. With 12 records, tile 13 is not known, so it is locked and no
        // par or stars are looked up for it.
        const bool known = n >= 1 && n <= GameGlobals::MAX_LEVEL && static_cast<size_t>(n) <= levels.size();
        const int par = known ? LevelPars::Of(content, n) : 0;
        const int stars = known ? LevelStars::Earned(levels[static_cast<size_t>(n) - 1], par) : 0;
        // Counted before the lock is looked at, so a level that is still locked adds to the
        // possible stars too.
        if (known) {
            _starsEarned += stars;
            _starsPossible += LevelStars::MostFor(par);
        }
        if (known && levels[static_cast<size_t>(n) - 1].IsEnabled) {
            tile->EnableLevel();
            tile->ShowProgress(levels[static_cast<size_t>(n) - 1].BestJumpsCount, par, stars);
            // Takes the maximum, so the order in which the tiles were found does not matter.
            highest = std::max(highest, n);
        } else {
            tile->DisableLevel();
            tile->ShowProgress(0, 0, 0);
        }
    }
    _highestUnlocked = highest;
    if (fb::UiText* total = StarTotalText.get()) {
        total->text = "\u2605 " + std::to_string(_starsEarned) + " / " + std::to_string(_starsPossible);
    }

    fb::GameObject* target = nullptr;
    // With levels 1, 2 and 11 unlocked, highest is 11 and the spot moves to World2SpawnSpot.
    // Outside both ranges target stays null and the spot keeps its place.
    if (highest >= 1 && highest <= 10) target = World1SpawnSpot.get();
    if (highest >= 11 && highest <= 20) target = World2SpawnSpot.get();
    fb::GameObject* spawn = BallSpawnSpot.get();
    if (spawn && target) spawn->SetPosition(target->Position());
}

void LevelsMenuManager::OnButtonPressed(MainMenuButton& sender, const WorldButtonEventArgs& e) {
    // Only an unlocked tile in range opens a level; the name comes from the tile itself.
    auto* tile = dynamic_cast<LevelButton*>(&sender);
    if (!tile || !tile->IsLevelEnabled()) return;
    // The pointer form of any_cast gives null for another content type instead of throwing, so a
    // press without a LevelInfo is dropped.
    if (!std::any_cast<LevelInfo>(&e.AdditionalInfo)) return;
    const int n = tile->LevelNumber;
    if (n < 1 || n > GameGlobals::MAX_LEVEL) return;
    GameGlobals::LoadSceneThroughLoader("Level" + std::to_string(n));
}

}  // namespace game
