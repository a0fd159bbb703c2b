#pragma once
// A frame-rate label for any scene: every UpdateInterval seconds of real time it shows the
// average frames per second of the interval, "{:.2f} FPS", on the UI label of its object.
// It switches its object off at start-up unless GameGlobals::SHOW_FPS is set. Frames of zero
// length are skipped.

#include "platform/core/Component.h"

namespace fb {
class UiText;
}

namespace game {

class FPSCounter : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    float UpdateInterval = 0.5f;

    // One frame of `unscaledSeconds`; the per-frame step calls it with the real frame time.
    void CountFrame(float unscaledSeconds);

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    float accum = 0;
    int frames = 0;
    float timeleft = 0;
    fb::Ref<fb::UiText> _textComponent;
};

}  // namespace game
