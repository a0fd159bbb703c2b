/*
 * Puts the five component types of the score screens into the global TypeRegistry; a new component
 * type gets its own Add line in RegisterScoreTypes.
 */
#include "game/scores/ScoresModule.h"

#include "game/scores/EnterNamePanel.h"
#include "game/scores/LeaderBoardEntry.h"
#include "game/scores/LeaderButton.h"
#include "game/scores/LeaderPanel.h"
#include "game/scores/SocialManager.h"
#include "platform/core/TypeInfo.h"

namespace game {

// One type a line.
void RegisterScoreTypes() {
    fb::TypeRegistry& r = fb::TypeRegistry::Global();
    r.Add<EnterNamePanel>();
    r.Add<LeaderBoardEntry>();
    r.Add<LeaderButton>();
    r.Add<LeaderPanel>();
    r.Add<SocialManager>();
}

}  // namespace game
