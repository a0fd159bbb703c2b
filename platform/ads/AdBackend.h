#pragma once
// What shows the adverts behind AdService: our house cards, or the test backend.
// Backends are simple on purpose; the service makes their answers safe (one per
// show, on the main thread, never inside Show).

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ads/AdResult.h"
#include "platform/base/Math.h"

namespace fb {

class DrawContext;
class Engine;

class AdBackend {
public:
    virtual ~AdBackend() = default;
    virtual const char* Name() const = 0;

    virtual void Initialise(const std::string& identifier, bool testMode) = 0;
    // An advert of the default placement could be shown now.
    virtual bool IsReady() = 0;
    // Starts one advert. `answer` may be called from any thread, inside Show, late,
    // more than once or never: the service keeps the first answer of each show.
    virtual void Show(AdResultCallback answer) = 0;

    // Main thread, once a frame, right after the frame's input has been read.
    virtual void Frame(Engine&) {}
    // True while an advert covers the screen: the service pauses the game and drops
    // its input meanwhile.
    virtual bool Covering() const { return false; }
    // Draws the advert over everything (called only while Covering()).
    virtual void Paint(DrawContext&) {}
    // The screen centre of a named part of the advert on show ("AdSkip"), so that
    // scripts can click it.
    virtual std::optional<Vec2> ElementCenter(std::string_view) const { return std::nullopt; }
    // The backend's own state for dumps.
    virtual void Dump(nlohmann::json&) const {}
};

}  // namespace fb
