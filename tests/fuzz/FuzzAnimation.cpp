// Animation files: any bytes through AnimationController::Parse; a controller that parses has
// every track of every state sampled before, inside and after its keys, at a time taken from
// the input as well. A refusal is fine; a crash, a hang or an overflowing cast is not.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/anim/AnimationController.h"

namespace {

template <class V>
void SampleAround(const fb::Track<V>& track, float extra) {
    if (track.Empty()) return;
    if (track.keys.size() > fb::AnimationController::kMaxKeys) __builtin_trap();
    const float first = track.keys.front().first, last = track.keys.back().first;
    for (float t : {first - 1, first, (first + last) * 0.5f, last, last + 1, extra}) (void)track.Sample(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    float extra = 0;
    std::memcpy(&extra, data, sizeof extra);
    const std::string text(reinterpret_cast<const char*>(data) + 4, size - 4);
    std::string error;
    const auto controller = fb::AnimationController::Parse(text, "Fuzz.json", error);
    if (!controller) {
        if (error.find("Fuzz.json") == std::string::npos) __builtin_trap();  // every refusal names its file
        return 0;
    }
    if (controller->states.empty() || controller->states.size() > fb::AnimationController::kMaxStates) __builtin_trap();
    if (!controller->Find(controller->defaultState)) __builtin_trap();
    for (const fb::AnimationState& s : controller->states) {
        if (!(s.duration >= 0) || !std::isfinite(s.duration)) __builtin_trap();
        SampleAround(s.position, extra);
        SampleAround(s.scale, extra);
        SampleAround(s.rotation, extra);
        SampleAround(s.color, extra);
        SampleAround(s.alpha, extra);
        for (const fb::AnimationEvent& e : s.events) {
            if (e.time < 0 || e.time > s.duration) __builtin_trap();
        }
    }
    for (const fb::AnimationTransition& t : controller->transitions) {
        if (!controller->Find(t.to)) __builtin_trap();
    }
    return 0;
}
