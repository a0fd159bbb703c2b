/*
 * Runs a timed camera move from one point to another. Begin resets the clock, OnUpdate advances it
 * or ends the tour, and CameraPoint works the position out from the clock without changing
 * anything, so it may be asked repeatedly in a frame.
 */
#include "game/level/LevelIntro.h"

#include <algorithm>

#include "game/globals/FrameKeys.h"
#include "platform/core/Engine.h"
#include "platform/input/InputState.h"

namespace game {

const fb::TypeInfo& LevelIntro::StaticType() {
    static const fb::TypeInfo type = fb::TypeInfo::Define<LevelIntro>("LevelIntro")
                                         .Field("HoldSeconds", &LevelIntro::HoldSeconds)
                                         .Field("TravelSeconds", &LevelIntro::TravelSeconds)
                                         .Private("_running", &LevelIntro::_running)
                                         .Private("_time", &LevelIntro::_time)
                                         .Private("_goal", &LevelIntro::_goal)
                                         .Private("_start", &LevelIntro::_start)
                                         .Op("Skip", &LevelIntro::Skip);
    return type;
}

void LevelIntro::Begin(fb::Vec2 goal, fb::Vec2 start) {
    _goal = goal;
    _start = start;
    _time = 0;
    _running = true;
}

void LevelIntro::Skip() { _running = false; }

fb::Vec2 LevelIntro::CameraPoint() const {
    // Covers a skipped and a finished tour alike: both rest on the start point.
    if (!_running) return _start;
    const float travel = std::max(TravelSeconds, 0.0f);
    // With the default times, 1.3 seconds give (1.3 - 0.6) / 1.4 = 0.5, halfway. The hold comes
    // out negative and is clamped to 0; a travel time of 0 avoids the division.
    const float t = travel > 0 ? std::clamp((_time - HoldSeconds) / travel, 0.0f, 1.0f) : 1.0f;
    const float eased = t * t * (3 - 2 * t);  // leaves and arrives gently
    return _goal + (_start - _goal) * eased;
}

bool LevelIntro::PlayerActed() {
    fb::Engine& engine = GetEngine();
    bool acted = false;
    for (const fb::InputEvent& e : engine.Input().Events()) {
        if (e.kind == fb::InputEventKind::Key) {
            // The loop goes on after the first hit so that the frame's other keys are taken too.
            TakeKey(engine, e.text);
            acted = true;
        }
        if (e.kind == fb::InputEventKind::PointerDown || e.kind == fb::InputEventKind::Wheel) acted = true;
    }
    for (int b = 0; b < fb::kPadButtonCount; ++b) {
        if (engine.Input().PadPressed(static_cast<fb::PadButton>(b))) acted = true;
    }
    return acted;
}

void LevelIntro::OnUpdate() {
    if (!_running) return;
    if (PlayerActed()) {
        Skip();
        return;
    }
    _time += Time().deltaTime;
    // The defaults end the tour at 2 seconds; a negative travel time counts as 0, as in
    // CameraPoint.
    if (_time >= HoldSeconds + std::max(TravelSeconds, 0.0f)) _running = false;
}

}  // namespace game
