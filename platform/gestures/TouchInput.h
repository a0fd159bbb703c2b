#pragma once
// What gesture recognisers are fed: one pointer event with its own time stamp.
// Recognisers keep no clock, so tests drive them with tables of these.

#include <cstdint>
#include <vector>

#include "platform/base/Math.h"

namespace fb {

struct TouchInput {
    enum class Kind { Down, Move, Up };
    Kind kind = Kind::Down;
    int pointer = 0;
    Vec2 position;    // screen pixels, bottom-left origin
    double time = 0;  // seconds
};

enum class GestureState : int32_t {
    Idle = 0,       // no finger
    Possible = 1,   // fingers down, not recognised (yet)
    Began = 2,      // recognised by the latest input
    Changed = 3,    // under way
    Ended = 4,      // completed (a tap: recognised)
    Cancelled = 5,  // taken away (touch layer off, gesture switched off)
    Failed = 6,     // cannot be this gesture until its fingers are up
};

// What one input made a recogniser report, in order.
enum class GestureSignal { Started, Changed, Completed, Cancelled };
using GestureSignals = std::vector<GestureSignal>;

inline bool InProgress(GestureState s) { return s == GestureState::Began || s == GestureState::Changed; }

}  // namespace fb
