/*
 * Averages frame rates and prints the result on a label. OnUpdate feeds real frame times to
 * CountFrame, which runs timeleft down from UpdateInterval while accum and frames collect, then
 * writes the average and starts all three over.
 */
#include "game/menus/FPSCounter.h"

#include <cstdio>

#include "game/globals/GameGlobals.h"
#include "platform/base/Log.h"
#include "platform/core/GameTime.h"
#include "platform/ui/UiText.h"

namespace game {

const fb::TypeInfo& FPSCounter::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<FPSCounter>("FPSCounter")
                                         .Field("UpdateInterval", &FPSCounter::UpdateInterval)
                                         .Private("accum", &FPSCounter::accum)
                                         .Private("frames", &FPSCounter::frames)
                                         .Private("timeleft", &FPSCounter::timeleft)
                                         .Private("_textComponent", &FPSCounter::_textComponent);
    return type;
}

void FPSCounter::OnStart() {
    Object().SetActive(GameGlobals::SHOW_FPS);
    _textComponent = Object().GetRef<fb::UiText>();
    if (!_textComponent) {
        fb::Log::Line("Need UI.Text component!");
        SetEnabled(false);
        return;
    }
    timeleft = UpdateInterval;
}

void FPSCounter::OnUpdate() { CountFrame(Time().unscaledDeltaTime); }

void FPSCounter::CountFrame(float unscaledSeconds) {
    // Real time, so a pause does not read as an endless frame rate; a frame of no length has no rate.
    if (!(unscaledSeconds > 0)) return;
    timeleft -= unscaledSeconds;
    // Sums per-frame rates, so the result is their mean, not frames over time: frames of 0.125 s
    // and 0.5 s give (8 + 2) / 2 = 5.00.
    accum += 1.0f / unscaledSeconds;
    ++frames;
    // Past this point frames is at least 1, so the division is defined.
    if (timeleft > 0) return;
    if (fb::UiText* text = _textComponent.get()) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.2f FPS", static_cast<double>(accum / static_cast<float>(frames)));
        text->text = buffer;
    }
    // Overshoot is dropped, not carried over: a timeleft of -0.125 simply becomes UpdateInterval
    // again.
    timeleft = UpdateInterval;
    accum = 0;
    frames = 0;
}

}  // namespace game
