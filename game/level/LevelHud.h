#pragma once
// The in-level labels: the scene's greeting, jumps and best, distance, smash counts,
// the arena's clock and the power-up time. It finds them on its canvas, shows the ones
// the scene's flags ask for, and rewrites them every frame (after every per-frame
// update, so the ball's timer of this frame shows) from the level manager's counts and
// its mode's. Frames run while the game is paused, so a label is current at once even
// under a panel. The level manager adds it to its canvas; it shows what the manager and
// the mode count and changes nothing else.

#include <string>

#include "platform/core/Component.h"

namespace fb {
class UiText;
}

namespace game {

class MainManager;

class LevelHud : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    // Finds the labels, writes the greeting and the first texts, and shows what the
    // manager's flags ask for.
    void Attach(MainManager& manager);
    // Rewrites every label now.
    void Refresh();

protected:
    void OnAfterUpdate() override;

private:
    static constexpr const char* JUMPS_COUNT_TEXT = "Jumps : ";
    static constexpr const char* LEVEL_BEST_TEXT = "Level best : ";
    static constexpr const char* TOTAL_DISTANCE_TEXT = "Total Distance : ";
    static constexpr const char* CURRENT_DISTANCE_TEXT = "Current Distance : ";
    static constexpr const char* TOTAL_SMASH_TEXT = "Total Smash : ";
    static constexpr const char* CURRENT_SMASH_TEXT = "Current Smash : ";
    static constexpr const char* LEVEL_BEST_SMASH_TEXT = "Level best : ";
    static constexpr const char* TIME_REMAINING_TEXT = "Time : ";
    static constexpr const char* SMASH_TIME_REMAINING_TEXT = "Smash Time : ";

    // What a label was last made from and what it was given: a frame formats a label
    // only when its values changed, or when something else rewrote its text.
    struct Shown {
        std::string from;
        std::string text;
        bool known = false;
    };
    template <class Make>
    static void Show(const fb::Ref<fb::UiText>& label, Shown& shown, const std::string& from, Make make);

    fb::Ref<MainManager> _manager;
    fb::Ref<fb::UiText> _jumpsText;
    fb::Ref<fb::UiText> _distanceText;
    fb::Ref<fb::UiText> _smashText;
    fb::Ref<fb::UiText> _timeRemainingText;
    fb::Ref<fb::UiText> _smashTimeRemainingText;
    Shown _jumpsShown, _distanceShown, _smashShown, _timeRemainingShown, _smashTimeRemainingShown;
    std::string _from;  // reused for the values of each label
};

}  // namespace game
