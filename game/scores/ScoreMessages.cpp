// The message classes are header-only; this unit checks that every header stands alone.
#include "game/scores/EventRequests.h"
#include "game/scores/LeaderboardEntries.h"
#include "game/scores/LeaderboardRequests.h"
#include "game/scores/LeaderboardResponses.h"
#include "game/scores/ScoreCodes.h"
