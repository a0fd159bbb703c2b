#pragma once
// The level list's controller. On creation (before the scene's start-ups) it unlocks the
// tiles whose level is unlocked in the records and locks the rest, and moves BallSpawnSpot
// into the world of the highest unlocked level (levels 1-10: World1SpawnSpot, 11-20:
// World2SpawnSpot), so the scene's level manager creates the ball there. An unlocked tile shows
// its best against the level's par (game/globals/LevelPars.h) and the stars it has earned
// (game/globals/LevelStars.h); StarTotalText shows the stars of all the list's levels against
// the most they can give. A tapped tile opens "Level" + its number through the loading scene.

#include <vector>

#include "game/menus/WorldButtonEventArgs.h"
#include "platform/core/Component.h"

namespace fb {
class UiText;
}

namespace game {

class LevelButton;
class MainMenuButton;

class LevelsMenuManager : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    fb::Ref<fb::GameObject> BallSpawnSpot;
    fb::Ref<fb::GameObject> World1SpawnSpot;
    fb::Ref<fb::GameObject> World2SpawnSpot;
    fb::Ref<fb::UiText> StarTotalText;

    void OnButtonPressed(MainMenuButton& sender, const WorldButtonEventArgs& e);
    // The highest unlocked level among the tiles (1 when none is).
    int HighestUnlocked() const { return _highestUnlocked; }
    // The stars earned over the list's levels, and the most they can give.
    int StarsEarned() const { return _starsEarned; }
    int StarsPossible() const { return _starsPossible; }

protected:
    void OnCreate() override;

private:
    std::vector<fb::Ref<LevelButton>> _levelButtons;
    int _highestUnlocked = 1;
    int _starsEarned = 0;
    int _starsPossible = 0;
};

}  // namespace game
