#pragma once
// The states of an Animator, read from content/animations/NAME.json:
//
//   {
//     "parameters": {"IsClosed": true},          bool parameters and their defaults
//     "defaultState": "Closed",                  entered at start-up (else the first state)
//     "states": {
//       "Closed": {},
//       "Open": {
//         "duration": 0.6,                       seconds; default: the last key's time
//         "loop": false,
//         "tracks": {
//           "position": [[0, [0, 0]], [0.6, [0, 2.5]]],     offset from the rest place
//           "scale":    [[0, 1], [0.3, [1.2, 0.8]]],         factor, one number or [x, y]
//           "rotation": {"curve": "smooth", "keys": [[0, 0], [0.6, 90]]},   degrees
//           "color":    [[0, [1, 1, 1, 1]]],                 the renderers' colour
//           "alpha":    [[0, 1], [0.6, 0]]                   the renderers' alpha only
//         },
//         "events": [{"time": 0.6, "call": "OnAnimationFinished"}]   no time: the end
//       }
//     },
//     "transitions": [                           checked in order every frame; the first
//       {"to": "Open", "when": {"IsClosed": false}},        that fits and leads elsewhere
//       {"from": "Open", "to": "Closed", "when": {"IsClosed": true}, "atEnd": true}
//     ]
//   }
//
// A track is a list of [time, value] keys (linear) or {"curve": "linear" | "smooth" |
// "step", "keys": [...]}. Keys must be in time order.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Math.h"

namespace fb {

enum class Curve { Linear, Smooth, Step };

template <class V>
struct Track {
    Curve curve = Curve::Linear;
    std::vector<std::pair<float, V>> keys;
    bool Empty() const { return keys.empty(); }
    V Sample(float t) const;
};

struct AnimationEvent {
    float time = 0;
    std::string operation;
};

struct AnimationState {
    std::string name;
    float duration = 0;
    bool loop = false;
    Track<Vec2> position;
    Track<Vec2> scale;
    Track<float> rotation;
    Track<Color> color;
    Track<float> alpha;
    std::vector<AnimationEvent> events;  // in time order
};

struct AnimationTransition {
    std::string from;  // empty: any state
    std::string to;
    std::vector<std::pair<std::string, bool>> when;
    bool atEnd = false;  // only once a one-shot `from` state has finished
};

struct AnimationController {
    std::string name;
    std::map<std::string, bool> parameters;
    std::string defaultState;
    std::vector<AnimationState> states;  // in file order
    std::vector<AnimationTransition> transitions;

    // Bounds of a file: more is refused with the place named. Numbers lie within ±1,000,000.
    static constexpr size_t kMaxStates = 256;
    static constexpr size_t kMaxKeys = 4096;  // of one track
    static constexpr size_t kMaxEvents = 256;  // of one state
    static constexpr size_t kMaxTransitions = 1024;

    const AnimationState* Find(const std::string& state) const;

    // Reads content/animations/NAME.json, cached by file; nullptr with a message
    // naming the file and the place in it when it cannot be used.
    static std::shared_ptr<const AnimationController> Load(const std::string& contentDir, const std::string& name,
                                                           std::string& error);
    // "DIR/animations: the folder is missing, ..." when it is; empty otherwise. Every animator
    // then fails for that one reason, which is said once.
    static std::string MissingFolder(const std::string& contentDir);
    // The same from JSON text (`file` names it in messages).
    static std::shared_ptr<const AnimationController> Parse(const std::string& text, const std::string& file,
                                                            std::string& error);
};

}  // namespace fb
