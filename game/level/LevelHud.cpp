#include "game/level/LevelHud.h"

#include "game/ball/Ball.h"
#include "game/globals/GameGlobals.h"
#include "game/level/LevelMode.h"
#include "game/level/LevelTexts.h"
#include "game/level/MainManager.h"
#include "platform/ui/UiText.h"

namespace game {
namespace {

using namespace leveltext;

fb::UiText* LabelOn(fb::GameObject* object) { return object ? object->GetComponent<fb::UiText>() : nullptr; }

fb::Ref<fb::UiText> LabelRef(fb::GameObject* object) {
    fb::UiText* label = LabelOn(object);
    return label ? label->Self<fb::UiText>() : fb::Ref<fb::UiText>();
}

void SetText(const fb::Ref<fb::UiText>& label, const std::string& value) {
    if (fb::UiText* text = label.get()) text->text = value;
}

void SetActive(const fb::Ref<fb::UiText>& label, bool active) {
    if (fb::UiText* text = label.get()) text->Object().SetActive(active);
}

}  // namespace

const fb::TypeInfo& LevelHud::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<LevelHud>("LevelHud")
                                         .Private("_manager", &LevelHud::_manager)
                                         .Private("_jumpsText", &LevelHud::_jumpsText)
                                         .Private("_distanceText", &LevelHud::_distanceText)
                                         .Private("_smashText", &LevelHud::_smashText)
                                         .Private("_timeRemainingText", &LevelHud::_timeRemainingText)
                                         .Private("_smashTimeRemainingText", &LevelHud::_smashTimeRemainingText)
                                         .Op("Refresh", &LevelHud::Refresh);
    return type;
}

void LevelHud::Attach(MainManager& manager) {
    _manager = manager.Self<MainManager>();
    fb::GameObject& canvas = Object();
    if (fb::GameObject* message = canvas.FindChild("SceneMessageText")) {
        const LevelMode* mode = manager.Mode();
        if (fb::UiText* text = LabelOn(message); text && mode) text->text = mode->Greeting();
        message->SetActive(manager.ShowUICounters);
    }
    _jumpsText = LabelRef(canvas.FindChild("JumpsText"));
    _distanceText = LabelRef(canvas.FindChild("DistanceText"));
    _smashText = LabelRef(canvas.FindChild("SmashText"));
    _timeRemainingText = LabelRef(canvas.FindChild("TimeRemainingText"));
    _smashTimeRemainingText = LabelRef(canvas.FindChild("SmashTimeRemainingText"));
    Refresh();  // the labels' first texts
    // Which labels show follows each flag on its own (a scene with both shows both counts);
    // what they say follows the one mode.
    const bool counters = manager.ShowUICounters;
    SetActive(_jumpsText, counters && !manager.IsEndless && !manager.IsBatSmash);
    SetActive(_distanceText, counters && manager.IsEndless);
    SetActive(_smashText, counters && manager.IsBatSmash);
    SetActive(_timeRemainingText, counters);
    SetActive(_smashTimeRemainingText, counters && manager.IsBatSmash);
}

void LevelHud::OnAfterUpdate() { Refresh(); }

void LevelHud::Refresh() {
    const MainManager* m = _manager.get();
    const LevelMode* mode = m ? m->Mode() : nullptr;
    if (!mode) return;
    const PlayerInfo& player = GameGlobals::PlayerData;
    SetText(_jumpsText, Cat({JUMPS_COUNT_TEXT, std::to_string(m->JumpsCount()), NL, LEVEL_BEST_TEXT, mode->LevelBest()}));
    SetText(_distanceText, Cat({TOTAL_DISTANCE_TEXT, Fixed(player.Distance, 1), NL, CURRENT_DISTANCE_TEXT,
                                Fixed(GameGlobals::DistanceTemp, 1)}));
    SetText(_smashText, Cat({TOTAL_SMASH_TEXT, std::to_string(player.Smash), NL, NL, CURRENT_SMASH_TEXT,
                             std::to_string(GameGlobals::SmashTemp), NL, LEVEL_BEST_SMASH_TEXT,
                             std::to_string(mode->SmashLevelBest())}));
    if (const std::optional<float> left = mode->SmashTimeRemaining()) {
        SetText(_smashTimeRemainingText, Cat({SMASH_TIME_REMAINING_TEXT, Fixed(*left, 2)}));
    }
    const Ball* ball = m->RunBall();
    if (fb::UiText* label = _timeRemainingText.get(); label && ball) {
        const float remaining = ball->ReminingTime();
        label->text = Cat({TIME_REMAINING_TEXT, Fixed(remaining, 2)});
        const bool running = remaining != -1;
        if (running != label->Object().ActiveSelf()) label->Object().SetActive(running);
    }
}

}  // namespace game
