/*
 * Rebuilds the level's label texts from the manager's counts, the player's record and the ball's
 * timer. Attach stores the manager and refreshes once, then OnAfterUpdate repeats the same work.
 * The HUD holds no numbers of its own, so a change to a count needs no call here.
 */
#include "game/level/LevelHud.h"

#include "game/ball/Ball.h"
#include "game/globals/GameGlobals.h"
#include "game/level/LevelTexts.h"
#include "game/level/MainManager.h"
#include "platform/ui/UiText.h"

namespace game {
namespace {

using namespace leveltext;

void SetText(const fb::Ref<fb::UiText>& label, const std::string& value) {
    // A label that the canvas lacks is an empty reference and is skipped.
    if (fb::UiText* text = label.get()) text->text = value;
}

}  // namespace

const fb::TypeInfo& LevelHud::StaticType() {
    static const fb::TypeInfo type =
        fb::TypeInfo::Define<LevelHud>("LevelHud").Private("_manager", &LevelHud::_manager).Op("Refresh", &LevelHud::Refresh);
    return type;
}

void LevelHud::Attach(MainManager& manager) {
    _manager = manager.Self<MainManager>();
    Refresh();
}

void LevelHud::OnAfterUpdate() { Refresh(); }

void LevelHud::Refresh() {
    MainManager* m = _manager.get();
    if (!m) return;
    const PlayerInfo& player = GameGlobals::PlayerData;
    SetText(m->_jumpsText, Cat({MainManager::JUMPS_COUNT_TEXT, std::to_string(m->_jumpsCount), NL, MainManager::LEVEL_BEST_TEXT, m->_levelBest}));
    SetText(m->_distanceText, Cat({MainManager::TOTAL_DISTANCE_TEXT, Fixed(player.Distance, 1), NL, MainManager::CURRENT_DISTANCE_TEXT,
                                   Fixed(GameGlobals::DistanceTemp, 1)}));
    SetText(m->_smashText, Cat({MainManager::TOTAL_SMASH_TEXT, std::to_string(player.Smash), NL, NL, MainManager::CURRENT_SMASH_TEXT,
                                std::to_string(GameGlobals::SmashTemp), NL, MainManager::LEVEL_BEST_SMASH_TEXT,
                                std::to_string(m->_batSmashLevelBest)}));
    // Without a _batSmashManager this label keeps the text it has.
    if (m->_batSmashManager) {
        SetText(m->_smashTimeRemainingText, Cat({MainManager::SMASH_TIME_REMAINING_TEXT, Fixed(m->_smashTimeRemaining, 2)}));
    }
    const Ball* ball = m->_ball.get();
    if (fb::UiText* label = m->_timeRemainingText.get(); label && ball) {
        const float remaining = ball->ReminingTime();
        label->text = Cat({MainManager::TIME_REMAINING_TEXT, Fixed(remaining, 2)});
        // Exactly -1 stands for no running timer: the text is still written, as "-1.00", but the
        // label is hidden. A remaining time of 0 still shows, as "0.00".
        const bool running = remaining != -1;
        // Compared with the label's own state, so SetActive is called only on a change.
        if (running != label->Object().ActiveSelf()) label->Object().SetActive(running);
    }
}

}  // namespace game
