/*
 * Writes the level's counts into the canvas labels and avoids formatting text that has not
 * changed. Attach stores the manager and the labels, has Refresh write the first texts and then
 * sets what is visible; OnAfterUpdate repeats Refresh. For each label, Refresh packs the source
 * values into a byte key, and Show calls the formatter if the key or the label's text differs from
 * last time. The keys share the buffer _from, so one is valid until the next Key call; Show copies
 * what it must remember.
 */
#include "game/level/LevelHud.h"

#include <string>
#include <type_traits>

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

// A missing label becomes an empty reference, which Show and SetActive skip, so a canvas may leave
// labels out.
fb::Ref<fb::UiText> LabelRef(fb::GameObject* object) {
    fb::UiText* label = LabelOn(object);
    return label ? label->Self<fb::UiText>() : fb::Ref<fb::UiText>();
}

void SetActive(const fb::Ref<fb::UiText>& label, bool active) {
    if (fb::UiText* text = label.get()) text->Object().SetActive(active);
}

// The values a label is made from, by their bits, one after another.
template <class... Values>
const std::string& Key(std::string& out, const Values&... values) {
    out.clear();
    auto add = [&out](const auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
            // The zero byte marks where a string ends; without it "1" then "23" would give the
            // same key as "12" then "3".
            out.append(v).push_back('\0');
        } else {
            // Suits the plain numbers passed here; a type holding pointers would be compared by
            // address, not content. A change too small for the rounded text still makes a new key,
            // which costs one formatting and no more.
            out.append(reinterpret_cast<const char*>(&v), sizeof v);
        }
    };
    (add(values), ...);
    return out;
}

}  // namespace

// `make` runs just when the label needs new text, so callers can pass a costly formatter. A null
// label returns before `shown` is touched.
template <class Make>
void LevelHud::Show(const fb::Ref<fb::UiText>& label, Shown& shown, const std::string& from, Make make) {
    fb::UiText* text = label.get();
    if (!text) return;
    // Without `known`, an empty key and an empty label would pass for already written.
    if (shown.known && shown.from == from && text->text == shown.text) return;
    shown.from = from;
    shown.text = make();
    shown.known = true;
    text->text = shown.text;
}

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
        // The greeting follows the same flag as the counters, though its text is set either way.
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
    // A starting state: once there is a ball, Refresh switches this label by the ball's timer.
    SetActive(_timeRemainingText, counters);
    SetActive(_smashTimeRemainingText, counters && manager.IsBatSmash);
}

void LevelHud::OnAfterUpdate() { Refresh(); }

void LevelHud::Refresh() {
    // With the manager gone or no mode set, the labels keep their last texts.
    const MainManager* m = _manager.get();
    const LevelMode* mode = m ? m->Mode() : nullptr;
    if (!mode) return;
    const PlayerInfo& player = GameGlobals::PlayerData;
    const int jumps = m->JumpsCount();
    const std::string best = mode->LevelBest();
    Show(_jumpsText, _jumpsShown, Key(_from, jumps, best),
         [&] { return Cat({JUMPS_COUNT_TEXT, std::to_string(jumps), NL, LEVEL_BEST_TEXT, best}); });
    // Local copies, so the key and the text are made from the same values.
    const float distance = player.Distance, distanceNow = GameGlobals::DistanceTemp;
    Show(_distanceText, _distanceShown, Key(_from, distance, distanceNow), [&] {
        return Cat({TOTAL_DISTANCE_TEXT, Fixed(distance, 1), NL, CURRENT_DISTANCE_TEXT, Fixed(distanceNow, 1)});
    });
    const int smash = player.Smash, smashNow = GameGlobals::SmashTemp, smashBest = mode->SmashLevelBest();
    Show(_smashText, _smashShown, Key(_from, smash, smashNow, smashBest), [&] {
        return Cat({TOTAL_SMASH_TEXT, std::to_string(smash), NL, NL, CURRENT_SMASH_TEXT, std::to_string(smashNow), NL,
                    LEVEL_BEST_SMASH_TEXT, std::to_string(smashBest)});
    });
    // A mode without a clock leaves this label's text alone; Attach decides whether it shows.
    if (const std::optional<float> left = mode->SmashTimeRemaining()) {
        Show(_smashTimeRemainingText, _smashTimeRemainingShown, Key(_from, *left),
             [&] { return Cat({SMASH_TIME_REMAINING_TEXT, Fixed(*left, 2)}); });
    }
    const Ball* ball = m->RunBall();
    if (fb::UiText* label = _timeRemainingText.get(); label && ball) {
        const float remaining = ball->ReminingTime();
        Show(_timeRemainingText, _timeRemainingShown, Key(_from, remaining),
             [&] { return Cat({TIME_REMAINING_TEXT, Fixed(remaining, 2)}); });
        // Exactly -1 means that no timer runs, and a float holds -1 exactly, so the comparison is
        // reliable. A remaining time of 0 still counts as running and reads "Time : 0.00".
        const bool running = remaining != -1;
        // Touches the flag just on a change. The "-1.00" written above is hidden in the same call.
        if (running != label->Object().ActiveSelf()) label->Object().SetActive(running);
    }
}

}  // namespace game
