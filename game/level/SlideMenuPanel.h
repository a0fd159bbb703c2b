#pragma once
// The power-up menu's panel at the screen's edge. Slide() moves it in or out through
// its animator's "IsOnScreen" parameter; it starts on screen.

#include "platform/core/Component.h"

namespace fb {
class Animator;
}

namespace game {

class SlideMenuPanel : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    bool IsOnScreen() const { return _isOnScreen; }
    void Slide();

protected:
    void OnCreate() override;

private:
    fb::Ref<fb::Animator> _animator;
    bool _isOnScreen = true;
};

}  // namespace game
