#pragma once
// A UI label that shows the player's currency ("x 120"), refreshed every physics step.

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
    void OnStep() override;

private:
    fb::Ref<fb::UiText> _currencyText;
};

}  // namespace game
