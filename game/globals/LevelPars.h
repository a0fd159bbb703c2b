#pragma once
// The par of each numbered level as its scene sets it: the `Par` of the NumberedLevelMode
// component on the level manager's object (game/level), so that what is not loaded (the level
// list's tiles) reads the same number as the level itself. Read from the content folder's
// scene file the first time a level's par is asked for, then kept for the process.

#include <string>

namespace game::LevelPars {

// The component and field that carry a level's par, as scenes name them.
inline constexpr const char* COMPONENT = "NumberedLevelMode";
inline constexpr const char* FIELD = "Par";

// The par of level `levelNumber` in `contentDir` (its scenes/LevelN.json); 0 for a level without
// one or without that file, and for a file that cannot be read (logged once).
int Of(const std::string& contentDir, int levelNumber);

}  // namespace game::LevelPars
