#pragma once
// The power-up menu's panel at the screen's edge. Slide() moves it in or out through
// its animator's "IsOnScreen" parameter; it starts on screen, unless its owner puts it out
// at once (PutOut: the level sells nothing it needs, so the way ahead stays in view).

#include "platform/core/Component.h"

namespace fb {
class Animator;
}

namespace game {

class SlideMenuPanel : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    // The animator's state that slides the panel out (content/animations/SlideMenuPanel.json).
    static constexpr const char* SLIDE_OUT_STATE = "SlideOut";

    bool IsOnScreen() const { return _isOnScreen; }
    void Slide();
    // Out of the screen without sliding, as the end of the slide out leaves it.
    void PutOut();

protected:
    void OnCreate() override;

private:
    fb::Ref<fb::Animator> _animator;
    bool _isOnScreen = true;
};

}  // namespace game
