#pragma once
// Arguments of the UI's events.

#include <string>

#include "platform/core/Event.h"
#include "platform/base/Math.h"

namespace fb {

// A pointer on a UI element: positions in screen pixels (bottom-left origin, y up).
struct UiPointerArgs : EventArgs {
    int pointer = 0;
    Vec2 position;       // where the pointer is now
    Vec2 pressPosition;  // where it went down
    Vec2 delta;          // moved since the previous notification
};

struct ToggleChangedArgs : EventArgs {
    bool isOn = false;
};

struct SliderChangedArgs : EventArgs {
    float value = 0;
};

struct TextChangedArgs : EventArgs {
    std::string text;
};

}  // namespace fb
