#pragma once
// A UI label that shows the player's currency ("x 120"), refreshed every physics step and
// after every frame, so that it is current under a pausing panel too (an advert's reward).

#include "platform/core/Component.h"

namespace fb {
class UiText;
}

namespace game {

class MainCurrenyDisplay : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

protected:
    void OnCreate() override;
    void OnStep() override { Show(); }
    void OnAfterUpdate() override { Show(); }

private:
    void Show();

    fb::Ref<fb::UiText> _currencyText;
};

}  // namespace game
